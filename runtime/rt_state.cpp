// State of the runtime layer: the process-wide part, and each thread's handle and pool
// tables.
#include "runtime/rt_state.h"

#include <cstdio>

namespace rt {

namespace {
thread_local ThreadTables threadTables;
}  // namespace

ThreadTables& Tables() { return threadTables; }

ThreadTables::~ThreadTables() {
  // The main thread's tables go at exit, after RtTerm or without it; a worker's when it
  // ends, and a worker closes what it opened.
  if (OpenCount() > 0 && State().initialised) {
    std::fprintf(stderr, "runtime: %u handle(s) or locked block(s) still open at thread end\n",
                 OpenCount());
  }
}

void ThreadTables::Clear() {
  handles.Clear();  // closes every database connection still open
  pools.Clear();
  lockedPools = 0;
}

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
  Tables().Clear();
  s.vfs.Unregister();
  s.injectedFailures.clear();
}

RtHandle AddHandle(HandleObject object) { return Tables().handles.Add(std::move(object)); }

uint32_t AddPool(RtHandle note, uint32_t item, const char* data) {
  return Tables().pools.Add(Pool{note, item, data, 0});
}

void ReleasePools(const std::vector<uint32_t>& pools) {
  ThreadTables& s = Tables();
  for (uint32_t id : pools) {
    Pool* pool = s.pools.Find(id);
    if (pool == nullptr) continue;
    if (pool->locks > 0) --s.lockedPools;
    s.pools.Remove(id);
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
