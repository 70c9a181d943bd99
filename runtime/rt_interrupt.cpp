// The interrupt request: SIGINT and SIGTERM set a flag the sources read between
// databases and records, so an interrupted run ends as a run, not as a killed process.
#include <csignal>

#include "runtime/rt.h"
#include "runtime/rt_testing.h"

namespace {

// The one piece of state a signal handler may touch.
volatile std::sig_atomic_t interruptSignal = 0;

// The first signal asks the run to end; a second one, while the run is still finishing
// a long database, ends the process as the signal would have without the handler.
extern "C" void onInterrupt(int signal) {
  if (interruptSignal != 0) {
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    return;
  }
  interruptSignal = signal;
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

bool RtInterruptRequested() { return interruptSignal != 0; }

int RtInterruptSignal() { return interruptSignal; }

void RtInterruptRequest(int signal) { interruptSignal = signal; }
