// Process entry point of velkest.
#include <csignal>

#include "runtime/rt.h"
#include "startup/entry.h"

int main(int argc, char** argv) {
  // A closed pipe must surface as a write error we can report, not kill the process.
  std::signal(SIGPIPE, SIG_IGN);
  // An interrupt ends the run between databases or records, marked incomplete.
  RtInterruptInstall();
  return VelkestMain(argc, argv);
}
