// Program entry and runtime task: runtime start-up, the server-log lines, exit status.
#include "startup/entry.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "mailstore/input_choice.h"
#include "output/report_output.h"
#include "runtime/rt.h"
#include "startup/driver.h"

namespace {

constexpr uint16_t kTextSize = 255;

bool isFailure(uint32_t status) { return (status & 0xffff) != 0; }
bool alreadyShown(uint32_t status) { return (status & RT_STATUS_SHOWN) != 0; }

// A runtime status text on the console with a blank line before and after.
void showStatusText(ReportOutput& out, const char* text) {
  ConsolePrintf(out, "\r\n%s\r\n\r\n", text);
}

// The program's own memory ran out (an allocation of the standard library failed):
// nothing more can be trusted to finish, so the run stops where it was. The report gets
// a last line saying it is incomplete, the data file keeps no FOOTR record.
int endOutOfMemory(Run& run) {
  if (run.finished) {
    run.diagnostics.say("velkest: out of memory after the run had ended");
    return 1;
  }
  run.progress.end();
  run.diagnostics.say("velkest: out of memory: the run was stopped, its report is incomplete");
  ReportPrintf(run.out, "\nIncomplete report: out of memory.\n");
  for (FILE** file : {&run.files.outputFile, &run.files.dataFile, &run.files.analyzerInput,
                      &run.files.listFile}) {
    if (*file != nullptr) std::fclose(*file);
    *file = nullptr;
  }
  run.out.file = nullptr;
  std::fflush(run.out.console);
  return 1;
}

// VelkestMain up to its exit status, with the runtime up and down around the run.
int runProgram(Run& run, int argc, char** argv) {
  char text[kTextSize + 1] = {};

  RtStatus status = RtInit(argc, argv);
  if (status != 0) {
    uint32_t value = RtStatusText(status, text, kTextSize);
    if (!alreadyShown(status)) showStatusText(run.out, text);
    return static_cast<int>(value);
  }

  int taskArgc = 0;
  char** taskArgv = nullptr;
  status = RtArgsPrepare(argc, argv, &taskArgc, &taskArgv);
  if (status != 0) {
    uint32_t value = RtStatusText(status, text, kTextSize);
    if (!alreadyShown(status)) showStatusText(run.out, text);
    RtTerm();
    return static_cast<int>(value);
  }

  // A data directory in a mail store is only read: the log goes where it goes for a
  // read-only one.
  {
    char directory[4096] = {};
    if (std::getenv("ZDX_LOG") == nullptr &&
        RtDataDirectory(directory, sizeof directory) == 0 && InsideMail(directory))
      RtLogToStandardError();
  }
  uint32_t result = RtTaskInit(taskArgc, taskArgv);
  if (!isFailure(result)) {
    void* context = nullptr;
    RtTaskContext(&context, 0, 0);
    result = RtTaskTerm(EstimatorMain(context, run, taskArgc, taskArgv));
  }
  if (isFailure(result) && !alreadyShown(result)) {
    RtStatusTextCheck(result, text, kTextSize);
    showStatusText(run.out, text);
  }

  RtArgsRelease(taskArgc, taskArgv);
  RtTerm();
  if (isFailure(result)) return -1;
  // 128 + the signal, as a shell reports a process the signal ended.
  if (run.interruptedBy != 0) return 128 + run.interruptedBy;
  return run.failed ? 1 : run.incomplete ? 3 : 0;
}

}  // namespace

uint32_t EstimatorMain(void* context, Run& run, int argc, char** argv) {
  RtStatus status = RtLogEvent("VELKEST: VELK Estimator started", context, 0, 0);
  if (status != 0) return status;
  uint32_t result = RunEstimator(run, argc, argv);
  status = RtLogEvent("VELKEST: VELK Estimator shutdown", context, result, 0);
  return status != 0 ? status : 0;
}

int VelkestMain(int argc, char** argv) {
  Run run;
  try {
    return runProgram(run, argc, argv);
  } catch (const std::bad_alloc&) {
    return endOutOfMemory(run);
  }
}
