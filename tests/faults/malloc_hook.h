// A test-only injector for every allocation of this process (malloc, calloc, realloc,
// and so operator new and SQLite's default allocator, which allocate through them):
// while armed, it counts the allocations and refuses the failAt-th (or every one from
// it on). It replaces the C library's allocation functions in the test executable and
// forwards to glibc's own; a sanitizer build keeps the sanitizer's allocator and has no
// injector (MallocHookAvailable() false).
#pragma once

#include <cstdint>

struct MallocFaultPlan {
  uint64_t failAt = 0;      // refuse the failAt-th allocation (1: the first); 0: none
  bool persistent = false;  // and every later one
  uint64_t calls = 0;       // allocations counted while armed
  uint64_t refused = 0;
};

bool MallocHookAvailable();
// Arms the injector with `plan` (nullptr disarms). Only the calling thread's
// allocations are counted.
void MallocHookArm(MallocFaultPlan* plan);
