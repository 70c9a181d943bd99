// The summary block after the last table row, and the extrapolated estimate of a
// sampled run.
#include "report/summary.h"

#include <cstdio>

#include "output/report_output.h"
#include "output/run_files.h"
#include "report/extrapolation.h"

namespace {

constexpr int32_t kLineWidth = 80;
constexpr int32_t kLabelColumn = 5;
constexpr int32_t kTypeLabelColumn = 7;
constexpr int32_t kLabelWidth = 40;
constexpr int32_t kCountColumn = 45;
constexpr int32_t kSizeColumn = 48;
constexpr int32_t kValueWidth = 12;

// Builds one label/value line. With endAfterValue the line stops right after the value;
// otherwise it is printed whole, trailing blanks included.
void printLine(const char* label, int32_t labelColumn, const char* value, int32_t valueColumn,
               bool endAfterValue = false) {
  char line[kLineWidth];
  BlankLine(line, kLineWidth);
  PlaceField(line, kLineWidth, label, labelColumn, kLabelWidth, false, ALIGN_LEFT);
  if (value != nullptr) {
    PlaceField(line, kLineWidth, value, valueColumn, kValueWidth, endAfterValue, ALIGN_RIGHT);
  }
  ReportPrintf("%s\n", line);
}

void printCount(const char* label, uint32_t count, bool endAfterValue = false) {
  char text[16];
  snprintf(text, sizeof text, "%d", static_cast<int32_t>(count));
  printLine(label, kLabelColumn, text, kCountColumn, endAfterValue);
}

void printRounded(const char* label, float value) {
  char text[64];
  snprintf(text, sizeof text, "%2.0f", static_cast<double>(value));
  printLine(label, kLabelColumn, text, kCountColumn);
}

void printSize(const char* label, uint32_t kb) {
  char text[32];
  FormatSize(kb, text, sizeof text, SIZE_KILOBYTES);
  printLine(label, kLabelColumn, text, kSizeColumn);
}

// The store's size: its objects plus 40 bytes of overhead per distinct object, the
// overhead rounded down to whole KB before the addition. The product is taken in 64 bits
// so that a very large object count cannot wrap it.
uint32_t storeSizeKb(const DatabaseEstimate& record) {
  const uint64_t objects = record.candidateCount - record.duplicateCount;
  const uint64_t overheadKb = objects * 40 / 1024;
  return record.uniqueKb + static_cast<uint32_t>(overheadKb);
}

void printMeasured(const DatabaseEstimate& record) {
  const bool dataFileOpen = gRunFiles.dataFile != nullptr;

  printCount("Total DB's analyzed:", gRunTotals.analysedDatabases, true);
  printCount("Total DB's skipped due to errors:", gRunTotals.errorCount, true);
  printSize("Total Size of ZDX's Examined:", record.sizeKb);
  printCount("Total Attachments found:", record.attachmentCount);
  if (dataFileOpen) {
    // Writing the data file bypasses the catalogue, so duplicates are not known yet.
    ReportPrintf(
        "\n* VELK Estimates do not take into account duplicate files when run with the "
        "-c\n");
    ReportPrintf("option, use -a to analyze output to get more accurate information.\n\n");
    printLine("Total Duplicate Attachments found:", kLabelColumn, "N/A", kCountColumn);
  } else {
    printCount("Total Duplicate Attachments found:", record.duplicateCount);
  }
  // Attachment space beyond the databases' size (a hand-made data file) must not wrap
  // into a huge remaining size.
  printSize("Estimated Size of VELKified ZDX's:",
            record.sizeKb >= record.storedKb ? record.sizeKb - record.storedKb : 0);
  printSize("Estimate Size of VELK dir:", storeSizeKb(record));
  printSize("Total Disk Savings:", record.duplicateKb);

  printLine("Compression Statistics:", kLabelColumn, nullptr, 0);
  for (int type = 0; type < 4; ++type) {
    char label[48];
    snprintf(label, sizeof label, "%s:", CompressionTypeNames[type].name);
    char text[16];
    snprintf(text, sizeof text, "%d", static_cast<int32_t>(record.compressionCounts[type]));
    printLine(label, kTypeLabelColumn, text, kCountColumn);
  }
}

void printExtrapolated(const DatabaseEstimate& record, const RunOptions& options) {
  ReportPrintf("\n\nExtrapolated Estimate based on %d%% of the databases being analyzed:\n",
               static_cast<int>(options.percent));
  printCount("Total ZDX's:", gRunTotals.consideredDatabases);
  printCount("Total skipped ZDX's:", gRunTotals.skippedDatabases);
  printSize("Size of all ZDX's:", gRunTotals.totalDatabaseKb);
  printSize("Size of skipped ZDX's:", gRunTotals.skippedKb);

  const float share = analysedShare(gRunTotals.totalDatabaseKb, gRunTotals.skippedKb);
  const ExtrapolatedFigures figures = extrapolate(record, share);
  printRounded("Extrapolated # of Attachments:", figures.attachments);
  printRounded("Extrapolated # of Duplicate Attachments:", figures.duplicates);
  printSize("Extrapolated Size of VELKified ZDX's:", figures.velkifiedKb);
  printSize("Extrapolated Size of VELK dir:", figures.storeKb);
  printSize("Extrapolated Disk Savings:", figures.savingsKb);
}

}  // namespace

void PrintSummary(const DatabaseEstimate& record, const RunOptions& options) {
  ReportPrintf("\nSummary:\n");
  printMeasured(record);
  if ((options.flags & FLAG_SAMPLE) != 0) printExtrapolated(record, options);
}
