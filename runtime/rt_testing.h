// Test hooks of the runtime layer: make a start-up or task operation fail once, and
// drop all runtime state without RtTerm (after a test that ended half-way).
#pragma once

#include "runtime/rt.h"

// The next call of `operation` ("RtInit", "RtArgsPrepare", "RtThreadPrepare",
// "RtTaskInit", "RtTaskContext", "RtTaskTerm" or "RtLogEvent") returns `status`
// without doing anything (RtTaskTerm: returns `status` and ends the task). Cleared by
// RtTerm and RtResetState.
void RtInjectFailure(const char* operation, RtStatus status);
// Forgets every handle, pool, task and injected failure, closing open databases
// silently, as if the runtime had never been initialised.
void RtResetState();
