// RunEstimator: option parsing, mode choice, closing reports, normal and early ends.
#include "startup/driver.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "datafile/analyzer.h"
#include "datafile/record_fields.h"
#include "datafile/writer.h"
#include "estimate/catalogue.h"
#include "estimate/records.h"
#include "output/progress.h"
#include "output/report_output.h"
#include "output/run_files.h"
#include "report/database_table.h"
#include "report/histogram.h"
#include "report/listing.h"
#include "report/summary.h"
#include "runtime/rt.h"
#include "scan/discovery.h"
#include "scan/sampling.h"
#include "startup/process_state.h"
#include "startup/run_options.h"

namespace {

constexpr size_t kNameSize = 128;       // names typed after -a, -i, -o; full paths
constexpr size_t kInputPathSize = 257;  // the positional path
constexpr uint16_t kDefaultPercent = 50;
constexpr size_t kMaxDatabasePath = 255;  // database paths keep at most 255 bytes

struct Driver {
  RunOptions options;
  char inputPath[kInputPathSize];
  bool inputPathTooLong;
  uint32_t status;
};

// One instance; cleared at the start of every run.
Driver gDriver;

enum class Parse { Continue, NormalEnd, EarlyEnd };

// Copies the word up to its first white-space character into givenName. False when
// it does not fit: such names are refused rather than cut, since a cut name would
// open (or create) some other file.
bool takeGivenName(const char* word, char* givenName) {
  size_t length = 0;
  while (word[length] != '\0' && !std::isspace(static_cast<unsigned char>(word[length])))
    ++length;
  if (length >= kNameSize) return false;
  std::memcpy(givenName, word, length);
  givenName[length] = '\0';
  return true;
}

void refuseName(const char* word) { ConsolePrintf("Unable to open file %s\n", word); }

// Builds the full path of a typed name; the call's status becomes the current status.
bool constructPath(const char* name, char* fullPath) {
  RtStatus status = RtPathConstruct(nullptr, nullptr, name, fullPath, kNameSize);
  gDriver.status = status;
  return status == 0;
}

// Replaces an earlier file of the same option: only the last one is used.
void replaceFile(FILE*& slot, FILE* file) {
  if (slot != nullptr && std::fclose(slot) != 0) noteWriteFailure();
  slot = file;
}

// -a and -i: an input that cannot be opened ends the run. The analyzer's input is a
// text list when its name contains ".ind" (or an earlier -a made the run indirect),
// otherwise a data file read as bytes.
Parse openInputOption(const char* word, char* fullPath, FILE*& slot, bool analyzer) {
  char givenName[kNameSize];
  if (!takeGivenName(word, givenName)) {
    refuseName(word);
    return Parse::EarlyEnd;
  }
  if (analyzer && std::strstr(givenName, ".ind") != nullptr) {
    gDriver.options.flags |= FLAG_INDIRECT;
  }
  bool binary = analyzer && !(gDriver.options.flags & FLAG_INDIRECT);
  FILE* file = nullptr;
  if (constructPath(givenName, fullPath)) file = std::fopen(fullPath, binary ? "rb" : "r");
  if (file == nullptr) {
    ConsolePrintf("Unable to open file %s\n", fullPath[0] != '\0' ? fullPath : givenName);
    return Parse::EarlyEnd;
  }
  replaceFile(slot, file);
  return Parse::Continue;
}

void openOutputOption(const char* word) {
  char givenName[kNameSize];
  if (!takeGivenName(word, givenName)) {
    refuseName(word);
    return;
  }
  FILE* file = nullptr;
  if (constructPath(givenName, gRunFiles.outputPath))
    file = std::fopen(gRunFiles.outputPath, "w");
  if (file == nullptr) {
    ConsolePrintf("Unable to open file %s\n", givenName);
    return;
  }
  replaceFile(gRunFiles.outputFile, file);
  gRunFiles.outputFileOpened = true;
}

void openDataFileOption() {
  char name[kNameSize];
  MakeDataFileName(name, sizeof name);
  FILE* file = nullptr;
  if (constructPath(name, gRunFiles.dataFilePath))
    file = std::fopen(gRunFiles.dataFilePath, "w");
  if (file == nullptr) {
    ConsolePrintf("Unable to open file %s\n",
                  gRunFiles.dataFilePath[0] != '\0' ? gRunFiles.dataFilePath : name);
    // The run still reports, but the data file asked for is lost: say so in the status.
    markRunFailed();
    return;
  }
  replaceFile(gRunFiles.dataFile, file);
}

// -p [percent]: returns how many words it consumed after the option itself.
int takeSampling(int index, int argc, char** argv) {
  RunOptions& options = gDriver.options;
  options.flags |= FLAG_SAMPLE;
  options.percent = kDefaultPercent;
  int consumed = 0;
  if (index + 1 < argc && argv[index + 1][0] != '-') {
    uint16_t value = static_cast<uint16_t>(ParseRecordNumber(argv[index + 1]));
    options.percent = (value >= 1 && value <= 100) ? value : kDefaultPercent;
    consumed = 1;
  }
  seedSampling(options.percent);
  return consumed;
}

Parse parseOptions(int argc, char** argv) {
  RunOptions& options = gDriver.options;
  for (int i = 1; i < argc; ++i) {
    const char* word = argv[i];
    if (word[0] != '-') {
      size_t length = std::strlen(word);
      gDriver.inputPathTooLong = length > kMaxDatabasePath;
      std::snprintf(gDriver.inputPath, kInputPathSize, "%s",
                    gDriver.inputPathTooLong ? "" : word);
      continue;
    }
    bool hasNext = i + 1 < argc;
    switch (word[1]) {
      case 'a':
      case 'A':
        if (!hasNext) break;
        if (openInputOption(argv[++i], gRunFiles.analyzerPath, gRunFiles.analyzerInput, true) ==
            Parse::EarlyEnd)
          return Parse::EarlyEnd;
        break;
      case 'i':
      case 'I':
        if (!hasNext) break;
        if (openInputOption(argv[++i], gRunFiles.listPath, gRunFiles.listFile, false) ==
            Parse::EarlyEnd)
          return Parse::EarlyEnd;
        break;
      case 'o':
      case 'O':
        if (hasNext) openOutputOption(argv[++i]);
        break;
      case 'c':
      case 'C':
        openDataFileOption();
        break;
      case 'p':
      case 'P':
        i += takeSampling(i, argc, argv);
        break;
      case 'v':
      case 'V':
        options.flags |= FLAG_VERBOSE;
        break;
      case 'Z':
        options.flags |= FLAG_NO_HISTOGRAM;
        break;
      case 'h':
      case 'H':
      default:
        PrintUsage();
        return Parse::NormalEnd;
    }
  }
  return Parse::Continue;
}

void closingReports() {
  RunOptions& options = gDriver.options;
  catalogueWalk(gRunTotals.all, listingMode(options), listAttachment);
  PrintSummary(gRunTotals.all, options);
  catalogueRelease(gRunTotals.all);
  if (!(options.flags & FLAG_NO_HISTOGRAM)) PrintSizeHistogram();
}

void runListMode() {
  RunOptions& options = gDriver.options;
  ReportPrintf("Processing indirect file %s\n", gRunFiles.listPath);
  prepareRunTotals(" ");
  std::snprintf(options.databasePath, sizeof options.databasePath, " ");
  if (gRunFiles.dataFile != nullptr) WriteHeaderRecord(options);
  gDriver.status = RunListWalk(options);
  closingReports();
}

void runAnalyzerMode() {
  uint32_t status = RunAnalysis(gDriver.options);
  if (status != 0) gDriver.status = status;
  closingReports();
}

// Directory and single-database modes. False on an early end.
bool runPathMode() {
  RunOptions& options = gDriver.options;
  if (gDriver.inputPathTooLong) {
    ConsolePrintf("Error: the input path is too long (at most %zu characters)\n",
                  kMaxDatabasePath);
    gDriver.status = RT_ERR_PATH_TOO_LONG;
    return false;
  }
  uint32_t status = 0;
  PathWalkResult result = RunPathWalk(options, gDriver.inputPath, &status);
  gDriver.status = status;
  switch (result) {
    case PathWalkResult::EarlyEnd:
      return false;
    case PathWalkResult::Directory:
      closingReports();
      return true;
    case PathWalkResult::SingleDatabase:
      PrintSummary(gDatabase, options);
      if (!(options.flags & FLAG_NO_HISTOGRAM)) PrintSizeHistogram();
      return true;
  }
  return true;
}

// Closes one of the run's files; true when the stream had failed or the close failed.
bool closeRunFile(FILE*& file) {
  if (file == nullptr) return false;
  bool failed = std::ferror(file) != 0;
  if (std::fclose(file) != 0) failed = true;
  file = nullptr;
  return failed;
}

void finishRun(bool normalEnd) {
  RunOptions& options = gDriver.options;
  ProgressEnd();
  if (normalEnd && gRunFiles.dataFile != nullptr) WriteFooterRecord(gRunTotals.errorCount);

  bool hadDataFile = gRunFiles.dataFile != nullptr;
  bool dataFailed = dataFileWriteFailed();
  closeRunFile(gRunFiles.analyzerInput);
  if (closeRunFile(gRunFiles.outputFile)) noteWriteFailure();
  if (closeRunFile(gRunFiles.dataFile)) dataFailed = true;
  closeRunFile(gRunFiles.listFile);
  if (options.directoryHandle != 0) {
    RtDbClose(options.directoryHandle);
    options.directoryHandle = 0;
  }
  PrintCompletion();
  if (std::fflush(gConsole) != 0) noteWriteFailure();

  // Lost output must not pass for a successful run.
  if (hadDataFile && dataFailed) {
    std::fprintf(stderr, "velkest: error writing attachment data file %s: records were lost\n",
                 gRunFiles.dataFilePath);
    markRunFailed();
  }
  if (reportWriteFailed()) {
    if (gRunFiles.outputFileOpened) {
      std::fprintf(stderr, "velkest: error writing report file %s: the report is incomplete\n",
                   gRunFiles.outputPath);
    } else {
      std::fprintf(stderr,
                   "velkest: error writing to standard output: the report is incomplete\n");
    }
    markRunFailed();
  }
}

}  // namespace

uint32_t RunEstimator(int argc, char** argv) {
  gDriver = Driver{};
  resetRunOptions(gDriver.options);
  loadBucketLimits();
  tableHeaderPending = true;
  if (argc < 2) {
    char dataDirectory[kInputPathSize] = {};
    if (RtDataDirectory(dataDirectory, sizeof dataDirectory) == 0)
      std::snprintf(gDriver.options.databasePath, sizeof gDriver.options.databasePath, "%s",
                    dataDirectory);
  }

  Parse parsed = parseOptions(argc, argv);
  if (parsed == Parse::EarlyEnd) {
    markRunFailed();
    finishRun(false);
    return gDriver.status;
  }
  if (parsed == Parse::NormalEnd) {
    finishRun(true);
    return gDriver.status;
  }

  PrintBanner();
  ProgressStart();
  bool normalEnd = true;
  if (gRunFiles.listFile != nullptr) {
    runListMode();
  } else if (gRunFiles.analyzerInput != nullptr) {
    runAnalyzerMode();
  } else {
    normalEnd = runPathMode();
  }
  if (!normalEnd) markRunFailed();
  finishRun(normalEnd);
  return gDriver.status;
}
