// Process entry point of velkest.
#include <csignal>

#include "startup/entry.h"

int main(int argc, char** argv) {
  // A closed pipe must surface as a write error we can report, not kill the process.
  std::signal(SIGPIPE, SIG_IGN);
  return VelkestMain(argc, argv);
}
