// The analysis run of -a: the opening line, the loop over one data file or the files
// named by an indirect file, and the closing count of records with errors.
#include "datafile/analyzer.h"

#include "datafile/indirect_list.h"
#include "estimate/catalogue.h"
#include "estimate/records.h"
#include "output/progress.h"
#include "output/report_output.h"
#include "output/run_files.h"
#include "runtime/rt.h"

namespace {

uint32_t analyzeListedFiles(RunOptions& options) {
  uint32_t status = 0;
  IndirectList list(gRunFiles.analyzerInput);
  char name[LISTED_NAME_CAPACITY];
  while (list.next(name)) {
    status = RtPathConstruct(nullptr, nullptr, name, gRunFiles.entryPath,
                             sizeof gRunFiles.entryPath);
    if (status != 0) {
      // No path was made (the name is too long for it): name the file as listed.
      ProgressClear();
      ConsolePrintf("Unable to open file %s\n", name);
      continue;
    }
    gRunFiles.entryFile = fopen(gRunFiles.entryPath, "rb");
    if (gRunFiles.entryFile == nullptr) {
      ProgressClear();
      ConsolePrintf("Unable to open file %s\n", gRunFiles.entryPath);
      continue;
    }
    AnalyzeDataFile(options, gRunFiles.entryFile);
    fclose(gRunFiles.entryFile);
    gRunFiles.entryFile = nullptr;
  }
  return status;
}

}  // namespace

uint32_t RunAnalysis(RunOptions& options) {
  ReportPrintf("Analyzing input file name %s\n", gRunFiles.analyzerPath);
  prepareRunTotals("");

  uint32_t status = 0;
  if (options.flags & FLAG_INDIRECT) {
    status = analyzeListedFiles(options);
  } else if (gRunFiles.analyzerInput != nullptr) {
    AnalyzeDataFile(options, gRunFiles.analyzerInput);
  }

  ReportPrintf("\nThe VELK Estimator analyzer encountered %d records with errors\n",
               static_cast<int>(analyzerErrorCount));
  return status;
}
