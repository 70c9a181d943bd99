// The summary block after the last table row, and the extrapolated estimate of a
// sampled run.
#include "report/summary.h"

#include <cstdio>

#include "common/limits.h"
#include "output/report_output.h"
#include "report/extrapolation.h"

namespace {

constexpr int32_t kLineWidth = LINE_WIDTH;
constexpr int32_t kLabelColumn = 5;
constexpr int32_t kTypeLabelColumn = 7;
constexpr int32_t kLabelWidth = 40;
constexpr int32_t kCountColumn = 45;
constexpr int32_t kSizeColumn = 48;
constexpr int32_t kValueWidth = 12;

// Builds one label/value line. With endAfterValue the line stops right after the value;
// otherwise it is printed whole, trailing blanks included.
void printLine(ReportOutput& out, const char* label, int32_t labelColumn, const char* value,
               int32_t valueColumn, bool endAfterValue = false) {
  char line[kLineWidth];
  BlankLine(line, kLineWidth);
  PlaceField(line, kLineWidth, label, labelColumn, kLabelWidth, false, ALIGN_LEFT);
  if (value != nullptr) {
    PlaceField(line, kLineWidth, value, valueColumn, kValueWidth, endAfterValue, ALIGN_RIGHT);
  }
  ReportPrintf(out, "%s\n", line);
}

void printCount(ReportOutput& out, const char* label, uint32_t count,
                bool endAfterValue = false) {
  char text[16];
  snprintf(text, sizeof text, "%d", static_cast<int32_t>(count));
  printLine(out, label, kLabelColumn, text, kCountColumn, endAfterValue);
}

void printRounded(ReportOutput& out, const char* label, float value) {
  char text[64];
  snprintf(text, sizeof text, "%2.0f", static_cast<double>(value));
  printLine(out, label, kLabelColumn, text, kCountColumn);
}

void printSize(ReportOutput& out, const char* label, uint64_t kb) {
  char text[32];
  FormatSize(kb, text, sizeof text, SIZE_KILOBYTES);
  printLine(out, label, kLabelColumn, text, kSizeColumn);
}

// The store's size: its objects plus 40 bytes of overhead per distinct object, the
// overhead rounded down to whole KB before the addition. The product is taken in 64 bits
// so that a very large object count cannot wrap it.
uint64_t storeSizeKb(const DatabaseEstimate& record) {
  const uint64_t objects = record.candidateCount - record.duplicateCount;
  return record.uniqueKb + objects * 40 / 1024;
}

void printMeasured(ReportOutput& out, const DatabaseEstimate& record, const RunTotals& totals,
                   bool dataFileOpen, bool matchContent) {
  printCount(out, "Total DB's analyzed:", totals.analysedDatabases, true);
  printCount(out, "Total DB's skipped due to errors:", totals.errorCount, true);
  printSize(out, "Total Size of ZDX's Examined:", record.sizeKb);
  printCount(out, "Total Attachments found:", record.attachmentCount);
  if (dataFileOpen) {
    // Writing the data file bypasses the catalogue, so duplicates are not known yet.
    ReportPrintf(
        out,
        "\n* VELK Estimates do not take into account duplicate files when run with the "
        "-c\n");
    ReportPrintf(out, "option, use -a to analyze output to get more accurate information.\n\n");
    printLine(out, "Total Duplicate Attachments found:", kLabelColumn, "N/A", kCountColumn);
  } else {
    printCount(out, "Total Duplicate Attachments found:", record.duplicateCount);
  }
  if (matchContent)
    ReportPrintf(out, "       (matched by content: the same bytes, whatever the name)\n");
  // Attachment space beyond the databases' size (a hand-made data file) must not wrap
  // into a huge remaining size.
  printSize(out, "Estimated Size of VELKified ZDX's:",
            record.sizeKb >= record.storedKb ? record.sizeKb - record.storedKb : 0);
  printSize(out, "Estimate Size of VELK dir:", storeSizeKb(record));
  printSize(out, "Total Disk Savings:", record.duplicateKb);

  printLine(out, "Compression Statistics:", kLabelColumn, nullptr, 0);
  for (int type = 0; type < 4; ++type) {
    char label[48];
    snprintf(label, sizeof label, "%s:", CompressionTypeNames[type].name);
    char text[16];
    snprintf(text, sizeof text, "%d", static_cast<int32_t>(record.compressionCounts[type]));
    printLine(out, label, kTypeLabelColumn, text, kCountColumn);
  }
}

void printExtrapolated(ReportOutput& out, const DatabaseEstimate& record,
                       const RunTotals& totals, uint16_t percent) {
  ReportPrintf(out,
               "\n\nExtrapolated Estimate based on %d%% of the databases being analyzed:\n",
               static_cast<int>(percent));
  printCount(out, "Total ZDX's:", totals.consideredDatabases);
  printCount(out, "Total skipped ZDX's:", totals.skippedDatabases);
  printSize(out, "Size of all ZDX's:", totals.totalDatabaseKb);
  printSize(out, "Size of skipped ZDX's:", totals.skippedKb);

  const float share = analysedShare(totals.totalDatabaseKb, totals.skippedKb);
  const ExtrapolatedFigures figures = extrapolate(record, share);
  printRounded(out, "Extrapolated # of Attachments:", figures.attachments);
  printRounded(out, "Extrapolated # of Duplicate Attachments:", figures.duplicates);
  printSize(out, "Extrapolated Size of VELKified ZDX's:", figures.velkifiedKb);
  printSize(out, "Extrapolated Size of VELK dir:", figures.storeKb);
  printSize(out, "Extrapolated Disk Savings:", figures.savingsKb);
}

}  // namespace

void PrintSummary(ReportOutput& out, const DatabaseEstimate& record, const RunTotals& totals,
                  const SummaryView& view) {
  ReportPrintf(out, "\nSummary:\n");
  printMeasured(out, record, totals, view.dataFileOpen, view.matchContent);
  if ((view.flags & FLAG_SAMPLE) != 0) printExtrapolated(out, record, totals, view.percent);
}
