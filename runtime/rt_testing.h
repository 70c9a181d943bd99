// Test hooks of the runtime layer: make a start-up or task operation fail once, drop all
// runtime state without RtTerm (after a test that ended half-way), and make SQLite's
// allocations fail.
#pragma once

#include <cstdint>

#include "runtime/rt.h"

// The next call of `operation` ("RtInit", "RtArgsPrepare", "RtThreadPrepare",
// "RtTaskInit", "RtTaskContext", "RtTaskTerm" or "RtLogEvent") returns `status`
// without doing anything (RtTaskTerm: returns `status` and ends the task). Cleared by
// RtTerm and RtResetState.
void RtInjectFailure(const char* operation, RtStatus status);
// Forgets every handle, pool, task, injected failure and interrupt request, closing
// open databases silently, as if the runtime had never been initialised.
void RtResetState();
// Acts as if `signal` had arrived (0 withdraws the request): in-process runs test the
// interrupted end without sending a signal.
void RtInterruptRequest(int signal);

// Which of SQLite's allocations to refuse, and what happened. The caller owns it and
// keeps it alive while it is in force; the counts are updated as SQLite allocates.
struct RtSqliteAllocPlan {
  uint64_t failAt = 0;      // refuse the failAt-th allocation (1: the first); 0: none
  bool persistent = false;  // refuse every allocation from failAt on, not only that one
  uint64_t calls = 0;       // allocations (and reallocations) asked for so far
  uint64_t refused = 0;     // how many of them were refused
};
// Puts SQLite's allocator under `plan`; nullptr: no allocation is refused any more.
// SQLite is shut down and configured anew, so this works only while the runtime is
// down (before RtInit, after RtTerm) and no other SQLite connection of the process is
// open: RT_ERR_ALREADY_INITIALISED otherwise. RtInit starts SQLite again under the plan.
// A refused allocation makes the runtime call fail with RT_ERR_NO_MEMORY.
RtStatus RtSqliteAllocFaults(RtSqliteAllocPlan* plan);
