// Process-wide state of the runtime layer: handle and pool tables.
#include "runtime/rt_state.h"

namespace rt {

RuntimeState& State() {
  static RuntimeState state;
  return state;
}

void ResetRuntimeState() {
  RuntimeState& s = State();
  s.initialised = false;
  s.taskRunning = false;
  s.argStrings.clear();
  s.argPointers.clear();
  s.handles.clear();  // closes every database connection still open
  s.nextHandle = 1;
  s.pools.clear();
  s.nextPool = 1;
  s.lockedPools = 0;
  s.injectedFailures.clear();
}

RtHandle AddHandle(HandleObject object) {
  RuntimeState& s = State();
  // Ids are not reused while open; after a wrap-around, skip 0 and ids still in use.
  while (s.nextHandle == 0 || s.handles.count(s.nextHandle)) ++s.nextHandle;
  RtHandle h = s.nextHandle++;
  s.handles.emplace(h, std::move(object));
  return h;
}

uint32_t AddPool(RtHandle note, uint32_t item, const char* data) {
  RuntimeState& s = State();
  while (s.nextPool == 0 || s.pools.count(s.nextPool)) ++s.nextPool;
  uint32_t id = s.nextPool++;
  s.pools.emplace(id, Pool{note, item, data, 0});
  return id;
}

void ReleasePools(const std::vector<uint32_t>& pools) {
  RuntimeState& s = State();
  for (uint32_t id : pools) {
    auto it = s.pools.find(id);
    if (it == s.pools.end()) continue;
    if (it->second.locks > 0) --s.lockedPools;
    s.pools.erase(it);
  }
}

RtStatus TakeInjectedFailure(const char* operation) {
  auto& failures = State().injectedFailures;
  if (failures.empty()) return 0;
  auto it = failures.find(operation);
  if (it == failures.end()) return 0;
  RtStatus status = it->second;
  failures.erase(it);
  return status;
}

}  // namespace rt
