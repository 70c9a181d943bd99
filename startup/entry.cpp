// Program entry and runtime task: runtime start-up, the server-log lines, exit status.
#include "startup/entry.h"

#include "output/report_output.h"
#include "runtime/rt.h"
#include "startup/driver.h"
#include "startup/process_state.h"

namespace {

constexpr uint16_t kTextSize = 255;

// The task context, kept for the shutdown line after the driver has returned.
void* gTaskContext = nullptr;

bool isFailure(uint32_t status) { return (status & 0xffff) != 0; }
bool alreadyShown(uint32_t status) { return (status & RT_STATUS_SHOWN) != 0; }

}  // namespace

void ShowStatusText(const char* text) { ConsolePrintf("\r\n%s\r\n\r\n", text); }

uint32_t EstimatorMain(void* context, int argc, char** argv) {
  gTaskContext = context;
  RtStatus status = RtLogEvent("VELKEST: VELK Estimator started", gTaskContext, 0, 0);
  if (status != 0) return status;
  uint32_t result = RunEstimator(argc, argv);
  status = RtLogEvent("VELKEST: VELK Estimator shutdown", gTaskContext, result, 0);
  return status != 0 ? status : 0;
}

uint32_t RunTask(int argc, char** argv) {
  uint32_t status = RtTaskInit(argc, argv);
  if (isFailure(status)) return status;
  void* context = nullptr;
  RtTaskContext(&context, 0, 0);
  uint32_t result = EstimatorMain(context, argc, argv);
  return RtTaskTerm(result);
}

int VelkestMain(int argc, char** argv) {
  ResetProcessState();
  char text[kTextSize + 1] = {};

  RtStatus status = RtInit(argc, argv);
  if (status != 0) {
    uint32_t value = RtStatusText(status, text, kTextSize);
    if (!alreadyShown(status)) ShowStatusText(text);
    return static_cast<int>(value);
  }

  int taskArgc = 0;
  char** taskArgv = nullptr;
  status = RtArgsPrepare(argc, argv, &taskArgc, &taskArgv);
  if (status != 0) {
    uint32_t value = RtStatusText(status, text, kTextSize);
    if (!alreadyShown(status)) ShowStatusText(text);
    RtTerm();
    return static_cast<int>(value);
  }

  uint32_t remembered =
      RtThreadPrepare(reinterpret_cast<void*>(&VelkestMain), taskArgc, taskArgv, 0, 0);
  if (!isFailure(remembered)) {
    remembered = RunTask(taskArgc, taskArgv);
    if (isFailure(remembered) && !alreadyShown(remembered)) {
      RtStatusTextCheck(remembered, text, kTextSize);
      ShowStatusText(text);
    }
  }

  RtArgsRelease(taskArgc, taskArgv);
  RtTerm();
  if (isFailure(remembered)) return -1;
  return gRunOutcome.failed ? 1 : 0;
}
