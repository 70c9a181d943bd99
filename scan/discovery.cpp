// Database discovery: the path walk (directory or single database), the directory
// search callback, opening and scanning one database, and the list walk of -i.
#include "scan/discovery.h"

#include <cstdio>
#include <cstring>

#include "datafile/writer.h"
#include "estimate/records.h"
#include "output/progress.h"
#include "output/report_output.h"
#include "output/run_files.h"
#include "runtime/rt.h"
#include "scan/scan_database.h"

namespace {

constexpr size_t kMaxDatabasePath = 255;  // database paths keep at most 255 bytes
constexpr size_t kListLineSize = 256;
constexpr uint16_t kScanOpenOptions = 4;
constexpr uint16_t kDirectorySearchFlags = 6;
constexpr uint16_t kDirectoryClassSelector = 0x2004;

// An early end of the path walk: the user must learn which path failed and why.
void reportInputFailure(const char* what, const char* path, RtStatus status) {
  char text[256] = {};
  RtStatusText(status, text, sizeof text - 1);
  ProgressClear();
  ConsolePrintf("Error: unable to %s %s: %s (0x%x)\n", what,
                path[0] != '\0' ? path : "(data directory)", text, status & RT_ERROR_MASK);
}

// A database path longer than the buffers hold is refused like a database that does
// not open, rather than cut into the path of some other file.
void reportPathTooLong(const char* path) {
  ReportPrintf("Error opening database %s: 0x%x\n", path, RT_ERR_PATH_TOO_LONG);
}

void countFailure(uint32_t result) {
  if ((result & 0xffff) != 0) ++gRunTotals.errorCount;
}

}  // namespace

uint32_t OpenAndScanDatabase(RunOptions& options) {
  uint32_t result = 0;
  RtStatus status = RtDbOpenEx(options.databasePath, kScanOpenOptions, &options.databaseHandle);
  if (status != 0) {
    ReportPrintf("Error opening database %s: 0x%x\n", options.databasePath,
                 status & RT_ERROR_MASK);
    result = status;
  } else {
    result = scanDatabase(options);
  }
  if (options.databaseHandle != 0) {
    RtDbClose(options.databaseHandle);
    options.databaseHandle = 0;
  }
  ProgressDatabaseDone();
  return result;
}

RtStatus OnDirectoryEntry(void* context, const RtSearchMatch* match) {
  RunOptions& options = *static_cast<RunOptions*>(context);
  static char path[4096];
  uint32_t found = RtSummaryValue(match->summary, "$Path", path, sizeof path);
  if (found == 0) return 0;
  if (found - 1 > kMaxDatabasePath) {
    reportPathTooLong(found > sizeof path ? "(path longer than 4095 bytes)" : path);
    ReportFlush();
    ++gRunTotals.errorCount;
    return 0;
  }
  std::memcpy(options.databasePath, path, found);
  uint32_t result = OpenAndScanDatabase(options);
  ReportFlush();
  countFailure(result);
  return 0;
}

PathWalkResult RunPathWalk(RunOptions& options, const char* inputPath, uint32_t* status) {
  options.minimumSize = 0;
  RtStatus rt =
      RtPathConstruct(nullptr, nullptr, inputPath, options.databasePath, kMaxDatabasePath + 1);
  *status = rt;
  if (rt != 0) {
    reportInputFailure("use the input path", inputPath, rt);
    return PathWalkResult::EarlyEnd;
  }
  rt = RtDbOpen(options.databasePath, &options.directoryHandle);
  *status = rt;
  if (rt != 0) {
    reportInputFailure("open", options.databasePath, rt);
    return PathWalkResult::EarlyEnd;
  }
  uint16_t dbClass = 0;
  rt = RtDbClass(options.directoryHandle, &dbClass);
  *status = rt;
  if (rt != 0) {
    reportInputFailure("classify", options.databasePath, rt);
    return PathWalkResult::EarlyEnd;
  }
  if (options.databasePath[0] == '\0') std::snprintf(options.databasePath, 2, " ");
  if (gRunFiles.dataFile != nullptr) WriteHeaderRecord(options);

  if (dbClass == RT_CLASS_DIRECTORY) {
    prepareRunTotals(options.databasePath);
    rt = RtSearch(options.directoryHandle, 0, kDirectorySearchFlags, kDirectoryClassSelector,
                  OnDirectoryEntry, &options);
    *status = rt;
    if (rt != 0) {
      reportInputFailure("search the directory", options.databasePath, rt);
      return PathWalkResult::EarlyEnd;
    }
    return PathWalkResult::Directory;
  }

  RtDbClose(options.directoryHandle);
  options.directoryHandle = 0;
  *status = OpenAndScanDatabase(options);
  return PathWalkResult::SingleDatabase;
}

uint32_t RunListWalk(RunOptions& options) {
  FILE* list = gRunFiles.listFile;
  char line[kListLineSize];
  for (;;) {
    std::memset(line, 0, sizeof line);
    if (std::fgets(line, sizeof line, list) == nullptr) break;
    size_t length = std::strlen(line);
    if (length < 2) break;

    bool complete = line[length - 1] == '\n';
    if (!complete && length == sizeof line - 1) {
      int next = std::fgetc(list);
      if (next != EOF && next != '\n') {
        // A path that does not fit: skip the rest of its line and count it as failed.
        while (next != EOF && next != '\n') next = std::fgetc(list);
        reportPathTooLong(line);
        ReportFlush();
        ++gRunTotals.errorCount;
        continue;
      }
    }
    if (complete) line[--length] = '\0';
    // A list written on a system that ends lines with CR LF keeps no stray CR.
    if (complete && length > 0 && line[length - 1] == '\r') line[--length] = '\0';
    std::snprintf(options.databasePath, sizeof options.databasePath, "%s", line);

    uint32_t result = OpenAndScanDatabase(options);
    ReportFlush();
    countFailure(result);
  }
  return 0;
}
