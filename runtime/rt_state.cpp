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
  handles.clear();  // closes every database connection still open
  nextHandle = 1;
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

RtHandle AddHandle(HandleObject object) {
  ThreadTables& s = Tables();
  // Ids are not reused while open; after a wrap-around, skip 0 and ids still in use.
  while (s.nextHandle == 0 || s.handles.count(s.nextHandle)) ++s.nextHandle;
  RtHandle h = s.nextHandle++;
  s.handles.emplace(h, std::move(object));
  return h;
}

uint32_t PoolTable::Add(const Pool& pool) {
  if ((used_ + 1) * 2 > slots_.size()) Grow();
  const size_t mask = slots_.size() - 1;
  // Ids grow and are not reused while open; one whose slot is taken is skipped.
  while (nextId_ == 0 || slots_[nextId_ & mask].id != 0) ++nextId_;
  uint32_t id = nextId_++;
  slots_[id & mask] = Slot{id, pool};
  ++used_;
  return id;
}

Pool* PoolTable::Find(uint32_t id) {
  if (id == 0 || slots_.empty()) return nullptr;
  Slot& slot = slots_[id & (slots_.size() - 1)];
  return slot.id == id ? &slot.pool : nullptr;
}

void PoolTable::Remove(uint32_t id) {
  if (Find(id) == nullptr) return;
  slots_[id & (slots_.size() - 1)].id = 0;
  --used_;
}

void PoolTable::Clear() {
  slots_.clear();
  used_ = 0;
  nextId_ = 1;
}

void PoolTable::Grow() {
  // Doubling keeps every open id in a slot of its own: ids that differed in their low
  // bits still do.
  std::vector<Slot> old;
  old.swap(slots_);
  slots_.resize(old.empty() ? 64 : old.size() * 2);
  const size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.id != 0) slots_[slot.id & mask] = slot;
  }
}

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
