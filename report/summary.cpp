// The summary block after the last table row, and the extrapolated estimate of a
// sampled run.
#include "report/summary.h"

#include <cstdio>

#include "common/limits.h"
#include "output/report_output.h"
#include "report/run_figures.h"

namespace {

constexpr int32_t kLineWidth = LINE_WIDTH;
// Labels start at column 5, and compression-type labels at 7 under their heading. Counts are
// right-aligned in 12 columns from 45 and sizes from 48, so a size ends three columns right of a
// count.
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
  // The line is blanked first, so every column that no field covers prints as a space.
  BlankLine(line, kLineWidth);
  PlaceField(line, kLineWidth, label, labelColumn, kLabelWidth, false, ALIGN_LEFT);
  // A null value gives a label-only line, as for the "Compression Statistics:" heading;
  // valueColumn is then unused.
  if (value != nullptr) {
    PlaceField(line, kLineWidth, value, valueColumn, kValueWidth, endAfterValue, ALIGN_RIGHT);
  }
  ReportPrintf(out, "%s\n", line);
}

// The count is printed as a signed 32-bit number, so 3000000000 shows as -1294967296.
void printCount(ReportOutput& out, const char* label, uint32_t count,
                bool endAfterValue = false) {
  char text[16];
  snprintf(text, sizeof text, "%d", static_cast<int32_t>(count));
  printLine(out, label, kLabelColumn, text, kCountColumn, endAfterValue);
}

// %2.0f rounds to a whole number at least two characters wide: 12.6 gives "13" and 3.2 gives " 3".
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

// Only the first two lines stop right after their value; the rest print whole. dataFileOpen
// replaces the duplicate count with N/A and a note, and matchContent adds one line under it.
void printMeasured(ReportOutput& out, const RunFigures& f, bool dataFileOpen,
                   bool matchContent) {
  printCount(out, "Total DB's analyzed:", f.analysedDatabases, true);
  printCount(out, "Total DB's skipped due to errors:", f.reportedErrors, true);
  printSize(out, "Total Size of ZDX's Examined:", f.databaseKb);
  printCount(out, "Total Attachments found:", f.attachments);
  if (dataFileOpen) {
    // Writing the data file bypasses the catalogue, so duplicates are not known yet.
    ReportPrintf(
        out,
        "\n* VELK Estimates do not take into account duplicate files when run with the "
        "-c\n");
    ReportPrintf(out, "option, use -a to analyze output to get more accurate information.\n\n");
    // The N/A text goes straight to printLine, since there is no count to format.
    printLine(out, "Total Duplicate Attachments found:", kLabelColumn, "N/A", kCountColumn);
  } else {
    printCount(out, "Total Duplicate Attachments found:", f.duplicates);
  }
  if (matchContent)
    ReportPrintf(out, "       (matched by content: the same bytes, whatever the name)\n");
  printSize(out, "Estimated Size of VELKified ZDX's:", f.velkifiedKb);
  printSize(out, "Estimate Size of VELK dir:", f.storeKb);
  printSize(out, "Total Disk Savings:", f.savingsKb);

  printLine(out, "Compression Statistics:", kLabelColumn, nullptr, 0);
  // Types 0 to 3 take their label from CompressionTypeNames[type] and print f.compression[type],
  // in the same order as the compression counters.
  for (int type = 0; type < 4; ++type) {
    char label[48];
    snprintf(label, sizeof label, "%s:", CompressionTypeNames[type].name);
    char text[16];
    snprintf(text, sizeof text, "%d", static_cast<int32_t>(f.compression[type]));
    printLine(out, label, kTypeLabelColumn, text, kCountColumn);
  }
}

// percent is the sampling percentage, widened to int for %d, and %% prints a literal percent sign.
// The extrapolated counts go through printRounded, so they show as whole numbers.
void printExtrapolated(ReportOutput& out, const RunFigures& f, uint16_t percent) {
  ReportPrintf(out,
               "\n\nExtrapolated Estimate based on %d%% of the databases being analyzed:\n",
               static_cast<int>(percent));
  printCount(out, "Total ZDX's:", f.consideredDatabases);
  printCount(out, "Total skipped ZDX's:", f.passedOverDatabases);
  printSize(out, "Size of all ZDX's:", f.totalDatabaseKb);
  printSize(out, "Size of skipped ZDX's:", f.passedOverKb);

  const ExtrapolatedFigures& scaled = f.extrapolated;
  printRounded(out, "Extrapolated # of Attachments:", scaled.attachments);
  printRounded(out, "Extrapolated # of Duplicate Attachments:", scaled.duplicates);
  printSize(out, "Extrapolated Size of VELKified ZDX's:", scaled.velkifiedKb);
  printSize(out, "Extrapolated Size of VELK dir:", scaled.storeKb);
  printSize(out, "Extrapolated Disk Savings:", scaled.savingsKb);
}

}  // namespace

// The measured block always prints; the extrapolated one follows only when view.flags has
// FLAG_SAMPLE.
void PrintSummary(ReportOutput& out, const RunFigures& figures, const SummaryView& view) {
  ReportPrintf(out, "\nSummary:\n");
  printMeasured(out, figures, view.dataFileOpen, view.matchContent);
  if ((view.flags & FLAG_SAMPLE) != 0) printExtrapolated(out, figures, view.percent);
}
