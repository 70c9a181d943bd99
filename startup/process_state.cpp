// Reset of the whole process state between runs.
#include "startup/process_state.h"

#include "datafile/analyzer.h"
#include "datafile/writer.h"
#include "estimate/records.h"
#include "output/progress.h"
#include "output/report_output.h"
#include "output/run_files.h"
#include "report/database_table.h"
#include "report/listing.h"
#include "scan/sampling.h"

RunOutcome gRunOutcome;

void markRunFailed() { gRunOutcome.failed = true; }

void ResetProcessState() {
  gRunOutcome = RunOutcome{};
  resetRunFiles();
  resetReportOutput();
  resetProgress();
  resetEstimateState();
  resetListing();
  resetAnalyzerState();
  resetDataFileWriter();
  // The table header is marked as still to print and sampling is reseeded with the fixed value 1,
  // so every reset run starts from the same sampling sequence.
  tableHeaderPending = true;
  seedSampling(1);
}
