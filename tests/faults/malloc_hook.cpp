// The process-wide allocation injector of the fault tests. The hook itself is the one
// piece of state a replacement malloc can reach: a pointer to the test's plan, per
// thread, so that a thread of the test framework is never refused anything.
#include "tests/faults/malloc_hook.h"

#include <cerrno>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define VELKEST_NO_MALLOC_HOOK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELKEST_NO_MALLOC_HOOK 1
#endif
#endif

#ifndef VELKEST_NO_MALLOC_HOOK

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
}

namespace {

thread_local MallocFaultPlan* armed = nullptr;

// True when this allocation is to be refused.
bool refuse() {
  MallocFaultPlan* plan = armed;
  if (plan == nullptr) return false;
  uint64_t n = ++plan->calls;
  bool no = plan->failAt != 0 && (n == plan->failAt || (plan->persistent && n > plan->failAt));
  if (no) {
    ++plan->refused;
    errno = ENOMEM;
  }
  return no;
}

}  // namespace

extern "C" {
void* malloc(size_t size) { return refuse() ? nullptr : __libc_malloc(size); }
void* calloc(size_t count, size_t size) {
  return refuse() ? nullptr : __libc_calloc(count, size);
}
void* realloc(void* pointer, size_t size) {
  return refuse() ? nullptr : __libc_realloc(pointer, size);
}
}

bool MallocHookAvailable() { return true; }
void MallocHookArm(MallocFaultPlan* plan) { armed = plan; }

#else

bool MallocHookAvailable() { return false; }
void MallocHookArm(MallocFaultPlan*) {}

#endif
