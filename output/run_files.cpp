// The run's files and the console stream: process-wide, reset between in-process runs.
#include "output/run_files.h"

RunFiles gRunFiles;
FILE* gConsole = stdout;

void resetRunFiles() {
  gRunFiles = RunFiles{};
  gConsole = stdout;
}
