// State of the runtime layer. Process-wide: the initialised flag, the task, the argument
// copy, the file layer and the test hooks. Per thread: the table of open handles
// (directories, databases, notes, formulas) and item value pools, so that several threads
// each open, search and close databases of their own without a lock on any item read; a
// handle means something only on the thread that opened it. Everything here is forgotten
// by ResetRuntimeState, so a process may bring the runtime up and down any number of
// times (tests run the program in-process).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "runtime/read_only_vfs.h"
#include "runtime/rt.h"
#include "runtime/rt_testing.h"
#include "runtime/zdx_database.h"

namespace rt {

struct DirectoryObject {
  std::string path;  // absolute, lexically normal
};

struct DatabaseObject {
  std::shared_ptr<ZdxDatabase> db;
};

struct NoteObject {
  std::shared_ptr<ZdxDatabase> db;
  uint32_t noteId = 0;
  std::vector<NoteItem> items;  // the first itemCount are the note's; the rest is spare
  size_t itemCount = 0;
  std::vector<uint32_t> pools;  // pools handed out for this note's values
};

struct FormulaObject {};

using HandleObject = std::variant<DirectoryObject, DatabaseObject, NoteObject, FormulaObject>;

// A pool holds one item value; its bytes belong to the note that handed it out.
struct Pool {
  RtHandle note = 0;
  uint32_t item = 0;  // index into the note's items
  const char* data = nullptr;
  uint32_t locks = 0;
};

// Open objects (handles, pools) by id. Every note of a search opens a handle, every item
// walk step hands out a pool and every lock looks one up, so this is a flat table
// indexed by the id's low bits rather than a node-based map: ids are chosen so that
// their slot is free, and the table stays at most half full, so adding, finding and
// removing cost O(1) and allocate nothing once grown. Adding may move the objects:
// a pointer from Find is good until the next Add.
template <typename T>
class IdTable {
 public:
  // Registers an object under a fresh non-zero id.
  uint32_t Add(T value) {
    if ((used_ + 1) * 2 > slots_.size()) Grow();
    const size_t mask = slots_.size() - 1;
    // Ids grow and are not reused while open; one whose slot is taken is skipped.
    while (nextId_ == 0 || slots_[nextId_ & mask].id != 0) ++nextId_;
    uint32_t id = nextId_++;
    slots_[id & mask].id = id;
    slots_[id & mask].value = std::move(value);
    ++used_;
    return id;
  }
  // The object of an id, or nullptr when no such object is open.
  T* Find(uint32_t id) {
    if (id == 0 || slots_.empty()) return nullptr;
    Slot& slot = slots_[id & (slots_.size() - 1)];
    return slot.id == id ? &slot.value : nullptr;
  }
  // Forgets an object, releasing what it holds.
  void Remove(uint32_t id) {
    if (Find(id) == nullptr) return;
    Slot& slot = slots_[id & (slots_.size() - 1)];
    slot.id = 0;
    slot.value = T{};
    --used_;
  }
  void Clear() {
    slots_.clear();
    used_ = 0;
    nextId_ = 1;
  }
  size_t size() const { return used_; }
  // Calls f(id, object) for every open object.
  template <typename F>
  void ForEach(F f) {
    for (Slot& slot : slots_) {
      if (slot.id != 0) f(slot.id, slot.value);
    }
  }

 private:
  struct Slot {
    uint32_t id = 0;  // 0: free
    T value{};
  };
  void Grow() {
    // Doubling keeps every open id in a slot of its own: ids that differed in their low
    // bits still do.
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.resize(old.empty() ? 64 : old.size() * 2);
    const size_t mask = slots_.size() - 1;
    for (Slot& slot : old) {
      if (slot.id != 0) slots_[slot.id & mask] = std::move(slot);
    }
  }
  std::vector<Slot> slots_;
  size_t used_ = 0;
  uint32_t nextId_ = 1;
};

// The handles and pools of one thread. Set up on first use; a thread that ends with
// handles still open closes them silently and says so on standard error (a leak).
struct ThreadTables {
  ThreadTables() = default;
  ~ThreadTables();
  ThreadTables(const ThreadTables&) = delete;
  ThreadTables& operator=(const ThreadTables&) = delete;
  // Forgets every handle and pool (closing the connections they hold).
  void Clear();
  uint32_t OpenCount() const { return static_cast<uint32_t>(handles.size()) + lockedPools; }

  IdTable<HandleObject> handles;
  IdTable<Pool> pools;
  // The pool list of the last note closed, kept empty for the next note to fill.
  std::vector<uint32_t> sparePoolList;
  uint32_t lockedPools = 0;
};

// Written only while no other thread uses the runtime (RtInit, RtTerm, the test hooks);
// read by every thread.
struct RuntimeState {
  std::atomic<bool> initialised = false;
  bool taskRunning = false;
  // The default server log goes to standard error: the data directory must not be written
  // to (it is, or lies inside, a mail store being read).
  bool logToStandardError = false;
  int taskToken = 0;  // its address is the task context
  std::vector<std::string> argStrings;
  std::vector<char*> argPointers;
  // Start-up and task operations only, all called on the program's main thread.
  std::unordered_map<std::string, RtStatus> injectedFailures;
  // The file layer of every connection; registered by RtInit, unregistered on reset.
  ReadOnlyVfs vfs;
  // The allocation-failure plan SQLite's allocator consults (tests only; its functions
  // take no context, so they find it here). Not forgotten on reset: it stays in force
  // until RtSqliteAllocFaults(nullptr).
  RtSqliteAllocPlan* allocPlan = nullptr;
  bool allocWrapped = false;        // SQLite's allocator is the wrapper (from then on)
  sqlite3_mem_methods allocBase{};  // the allocator the wrapper hands blocks to
};

RuntimeState& State();
// The calling thread's handles and pools.
ThreadTables& Tables();
// Forgets the calling thread's handles and pools, the argument copy and injected
// failures.
void ResetRuntimeState();

// Registers an object under a fresh non-zero handle.
RtHandle AddHandle(HandleObject object);
// The object of a handle when it exists and holds T, else nullptr.
template <typename T>
T* Find(RtHandle handle) {
  HandleObject* object = Tables().handles.Find(handle);
  return object == nullptr ? nullptr : std::get_if<T>(object);
}

// A fresh non-zero pool id for item `item` of note `note`, whose bytes are at `data`.
uint32_t AddPool(RtHandle note, uint32_t item, const char* data);
// Frees the pools of a note (on RtNoteClose).
void ReleasePools(const std::vector<uint32_t>& pools);

// A failure that tests asked for (RtInjectFailure), consumed when returned; 0 if none.
RtStatus TakeInjectedFailure(const char* operation);

}  // namespace rt
