// The interrupt request: SIGINT and SIGTERM set a flag the sources read between
// databases and records, so an interrupted run ends as a run, not as a killed process.
#include <atomic>
#include <csignal>

#include "runtime/rt.h"
#include "runtime/rt_testing.h"

namespace {

// The one piece of state a signal handler may touch; lock-free, so the handler may, and
// atomic, because every scanning thread reads it.
std::atomic<int> interruptSignal = 0;
static_assert(std::atomic<int>::is_always_lock_free);

// The first signal asks the run to end; a second one, while the run is still finishing
// a long database, ends the process as the signal would have without the handler.
extern "C" void onInterrupt(int signal) {
  if (interruptSignal.load() != 0) {
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    return;
  }
  interruptSignal.store(signal);
}

}  // namespace

void RtInterruptInstall() {
  struct sigaction action {};
  action.sa_handler = onInterrupt;
  sigemptyset(&action.sa_mask);
  // Reads and waits resume after the handler: the sources notice the request at their
  // next step, and no read fails for it.
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

bool RtInterruptRequested() { return interruptSignal.load(std::memory_order_relaxed) != 0; }

int RtInterruptSignal() { return interruptSignal.load(); }

void RtInterruptRequest(int signal) { interruptSignal.store(signal); }
