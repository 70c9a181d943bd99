// RtSqliteAllocFaults: SQLite's allocator wrapped so that tests can refuse its Nth
// allocation. The wrapper adds nothing to the blocks, so memory allocated before or
// after the plan is freed alike.
#include <sqlite3.h>

#include <mutex>

#include "runtime/rt_state.h"
#include "runtime/rt_testing.h"

namespace {

// Threads that scan at once allocate at once: the plan's counts are kept under a lock,
// taken only while a plan is in force (tests).
std::mutex planLock;

// SQLite's allocator functions carry no context: the plan is found in the runtime's
// state.
bool Refuse() {
  RtSqliteAllocPlan* plan = rt::State().allocPlan;
  if (plan == nullptr) return false;
  std::lock_guard<std::mutex> hold(planLock);
  ++plan->calls;
  bool refuse = plan->failAt != 0 && (plan->calls == plan->failAt ||
                                      (plan->persistent && plan->calls > plan->failAt));
  if (refuse) ++plan->refused;
  return refuse;
}

const sqlite3_mem_methods& Base() { return rt::State().allocBase; }

void* Malloc(int bytes) { return Refuse() ? nullptr : Base().xMalloc(bytes); }
void Free(void* p) { Base().xFree(p); }
void* Realloc(void* p, int bytes) { return Refuse() ? nullptr : Base().xRealloc(p, bytes); }
int Size(void* p) { return Base().xSize(p); }
int Roundup(int bytes) { return Base().xRoundup(bytes); }
int Init(void*) { return Base().xInit(Base().pAppData); }
void Shutdown(void*) { Base().xShutdown(Base().pAppData); }

}  // namespace

RtStatus RtSqliteAllocFaults(RtSqliteAllocPlan* plan) {
  rt::RuntimeState& s = rt::State();
  if (s.initialised) return RT_ERR_ALREADY_INITIALISED;
  if (sqlite3_shutdown() != SQLITE_OK) return RT_ERR_ALREADY_INITIALISED;
  if (!s.allocWrapped) {
    if (sqlite3_config(SQLITE_CONFIG_GETMALLOC, &s.allocBase) != SQLITE_OK) {
      return RT_ERR_ALREADY_INITIALISED;
    }
    static const sqlite3_mem_methods kWrapper = {Malloc,  Free, Realloc,  Size,
                                                 Roundup, Init, Shutdown, nullptr};
    if (sqlite3_config(SQLITE_CONFIG_MALLOC, &kWrapper) != SQLITE_OK) {
      return RT_ERR_ALREADY_INITIALISED;
    }
    s.allocWrapped = true;
  }
  if (plan != nullptr) {
    plan->calls = 0;
    plan->refused = 0;
  }
  s.allocPlan = plan;
  return 0;
}
