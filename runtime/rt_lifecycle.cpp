// Start-up, task and shutdown of the runtime: RtInit, the argument copy, the one task
// of the process, RtTerm with its leak report, and the test hooks.
#include <sqlite3.h>

#include <cstdio>

#include "runtime/rt.h"
#include "runtime/rt_state.h"
#include "runtime/rt_testing.h"

using rt::State;

namespace {

// Each connection is used by one thread at a time (it is opened without a mutex of its
// own), so SQLite needs no lock around a connection, and its memory statistics, which
// nothing reads, would take a process-wide lock on every allocation of every thread.
// Both are settings SQLite accepts only before it starts; when something else started
// it first, it keeps its own settings, which are correct, only slower.
void ConfigureSqlite() {
  if (sqlite3_threadsafe() == 0) return;
  sqlite3_config(SQLITE_CONFIG_MULTITHREAD);
  sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
}

}  // namespace

RtStatus RtInit(int, char**) {
  if (RtStatus s = rt::TakeInjectedFailure("RtInit")) return s;
  if (State().initialised) return RT_ERR_ALREADY_INITIALISED;
  ConfigureSqlite();
  if (sqlite3_initialize() != SQLITE_OK) return RT_ERR_NO_MEMORY;
  if (State().vfs.Register() != SQLITE_OK) return RT_ERR_NO_MEMORY;
  State().initialised = true;
  return 0;
}

RtStatus RtArgsPrepare(int argc, char** argv, int* argcOut, char*** argvOut) {
  if (RtStatus s = rt::TakeInjectedFailure("RtArgsPrepare")) return s;
  rt::RuntimeState& s = State();
  if (!s.initialised) return RT_ERR_NOT_INITIALISED;
  if (argc < 0 || (argc > 0 && argv == nullptr) || !argcOut || !argvOut) {
    return RT_ERR_BAD_ARGUMENT;
  }
  s.argStrings.assign(argv, argv + argc);  // a null entry would be a caller bug
  s.argPointers.clear();
  for (std::string& a : s.argStrings) s.argPointers.push_back(a.data());
  s.argPointers.push_back(nullptr);
  *argcOut = argc;
  *argvOut = s.argPointers.data();
  return 0;
}

RtStatus RtThreadPrepare(void* entry, int, char**, uint32_t reserved1, uint32_t reserved2) {
  if (RtStatus s = rt::TakeInjectedFailure("RtThreadPrepare")) return s;
  if (!State().initialised) return RT_ERR_NOT_INITIALISED;
  if (entry == nullptr || reserved1 != 0 || reserved2 != 0) return RT_ERR_BAD_ARGUMENT;
  return 0;
}

RtStatus RtArgsRelease(int, char** argv) {
  rt::RuntimeState& s = State();
  if (!s.initialised) return RT_ERR_NOT_INITIALISED;
  if (s.argPointers.empty() || argv != s.argPointers.data()) return RT_ERR_BAD_ARGUMENT;
  s.argPointers.clear();
  s.argStrings.clear();
  return 0;
}

void RtTerm() {
  rt::RuntimeState& s = State();
  if (!s.initialised) return;
  uint32_t open = RtOpenHandleCount();
  if (open > 0) {
    std::fprintf(stderr, "runtime: %u handle(s) or locked block(s) still open at termination\n",
                 open);
  }
  rt::ResetRuntimeState();
}

uint32_t RtTaskInit(int, char**) {
  if (RtStatus s = rt::TakeInjectedFailure("RtTaskInit")) return s;
  rt::RuntimeState& s = State();
  if (!s.initialised) return RT_ERR_NOT_INITIALISED;
  if (s.taskRunning) return RT_ERR_ALREADY_INITIALISED;
  s.taskRunning = true;
  return 0;
}

RtStatus RtTaskContext(void** context, uint32_t reserved1, uint32_t reserved2) {
  if (RtStatus s = rt::TakeInjectedFailure("RtTaskContext")) return s;
  rt::RuntimeState& s = State();
  if (context) *context = nullptr;
  if (!s.initialised || !s.taskRunning) return RT_ERR_NOT_INITIALISED;
  if (!context || reserved1 != 0 || reserved2 != 0) return RT_ERR_BAD_ARGUMENT;
  *context = &s.taskToken;
  return 0;
}

uint32_t RtTaskTerm(uint32_t status) {
  rt::RuntimeState& s = State();
  bool wasRunning = s.taskRunning;
  s.taskRunning = false;
  if (RtStatus injected = rt::TakeInjectedFailure("RtTaskTerm")) return injected;
  if ((status & 0xffff) != 0) return status;  // the task's own failure comes first
  if (!s.initialised || !wasRunning) return RT_ERR_NOT_INITIALISED;
  return status;
}

uint32_t RtOpenHandleCount() { return rt::Tables().OpenCount(); }

bool RtConcurrentDatabases() { return sqlite3_threadsafe() != 0; }

void RtInjectFailure(const char* operation, RtStatus status) {
  if (operation && status != 0) State().injectedFailures[operation] = status;
}

void RtResetState() {
  rt::ResetRuntimeState();
  RtInterruptRequest(0);
}
