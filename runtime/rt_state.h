// Process-wide state of the runtime layer: the initialised flag, the task, the argument
// copy, and the table of open handles (directories, databases, notes, formulas) and
// item value pools. Everything here is forgotten by ResetRuntimeState, so a process may
// bring the runtime up and down any number of times (tests run the program in-process).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "runtime/rt.h"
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
  std::vector<NoteItem> items;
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

struct RuntimeState {
  bool initialised = false;
  bool taskRunning = false;
  int taskToken = 0;  // its address is the task context
  std::vector<std::string> argStrings;
  std::vector<char*> argPointers;
  std::unordered_map<RtHandle, HandleObject> handles;
  RtHandle nextHandle = 1;
  std::unordered_map<uint32_t, Pool> pools;
  uint32_t nextPool = 1;
  uint32_t lockedPools = 0;
  std::unordered_map<std::string, RtStatus> injectedFailures;
};

RuntimeState& State();
// Forgets every handle, pool, argument copy and injected failure.
void ResetRuntimeState();

// Registers an object under a fresh non-zero handle.
RtHandle AddHandle(HandleObject object);
// The object of a handle when it exists and holds T, else nullptr.
template <typename T>
T* Find(RtHandle handle) {
  auto& handles = State().handles;
  auto it = handles.find(handle);
  if (it == handles.end()) return nullptr;
  return std::get_if<T>(&it->second);
}

// A fresh non-zero pool id for item `item` of note `note`, whose bytes are at `data`.
uint32_t AddPool(RtHandle note, uint32_t item, const char* data);
// Frees the pools of a note (on RtNoteClose).
void ReleasePools(const std::vector<uint32_t>& pools);

// A failure that tests asked for (RtInjectFailure), consumed when returned; 0 if none.
RtStatus TakeInjectedFailure(const char* operation);

}  // namespace rt
