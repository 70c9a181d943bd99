// Program entry and runtime task: runtime start-up, the server-log lines, exit status.
#include "startup/entry.h"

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
  return run.failed ? 1 : 0;
}
