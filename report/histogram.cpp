// The size distribution report: framed bar chart, shares, labels and the minimum-size
// table, printed once at the end of a run.
#include "report/histogram.h"

#include "estimate/records.h"
#include "output/report_output.h"
#include "report/histogram_parts.h"
#include "report/run_figures.h"

namespace {

constexpr const char* kRule =
    "==============================================================================\n";

}  // namespace

void computeBucketTotals(SizeBucketTable& buckets, uint64_t storedKb) {
  const float total = static_cast<float>(storedKb) / 1024.0f;
  // The store still holds what there is when there is no attachment space; only the
  // shares have nothing to measure against.
  uint32_t countFromHere = 0;
  uint32_t uniqueCountFromHere = 0;
  uint64_t uniqueKbFromHere = 0;
  for (int i = BUCKET_COUNT - 1; i >= 0; --i) {
    SizeBucket& bucket = buckets.rows[i];
    countFromHere += bucket.count;
    uniqueCountFromHere += bucket.uniqueCount;
    uniqueKbFromHere += bucket.uniqueKb;
    bucket.countFromHere = countFromHere;
    bucket.uniqueCountFromHere = uniqueCountFromHere;
    bucket.uniqueKbFromHere = uniqueKbFromHere;
    if (storedKb == 0) {
      bucket.percent = 0.0f;
      continue;
    }
    const float part = static_cast<float>(bucket.kb) / 1024.0f;
    bucket.percent = 100.0f - ((total - part) / total) * 100.0f;
    // Float rounding can leave an empty bucket a hair below zero.
    if (bucket.percent < 0.0f) bucket.percent = 0.0f;
  }
}

uint32_t chartFullScale(const SizeBucketTable& buckets) {
  uint32_t scale = 20;
  for (const SizeBucket& bucket : buckets.rows) {
    if (bucket.count > scale) scale = bucket.count;
  }
  return scale;
}

uint32_t stackHeight(uint32_t count, uint32_t fullScale) {
  if (fullScale == 0) return 1;  // no scale to measure against: the bottom cell only
  const uint64_t scale = fullScale;
  const uint64_t shown = count < fullScale ? count : fullScale;
  // p: the part of the scale the bar leaves empty, in whole percent rounded down.
  const uint64_t p = (100 * scale - 100 * shown) / scale;
  const uint64_t height = (100 - p) / 10 * 3 + 2;
  // A bar fills the lines below its height; the chart has 30.
  return static_cast<uint32_t>(height - 1 < 30 ? height - 1 : 30);
}

void PrintSizeHistogram(ReportOutput& out, const RunFigures& figures) {
  if (figures.attachmentSpaceKb == 0) return;
  const SizeBucketTable& buckets = figures.buckets;
  const uint32_t fullScale = figures.chartScale;

  ReportPrintf(out, "\n");
  ReportPrintf(out, "%s", kRule);
  ReportPrintf(
      out, "|                 Size Distribution of All Attachments Found                 |\n");
  ReportPrintf(out, "%s", kRule);

  printChartLines(out, buckets, fullScale);
  ReportPrintf(
      out, "|      |      |      |      |      |      |      |      |      |      |      |\n");
  ReportPrintf(out, "%s", kRule);
  printShareLine(out, buckets);
  ReportPrintf(out, "%s", kRule);
  printLabelLine(out, buckets);
  ReportPrintf(out, "%s", kRule);

  ReportPrintf(out,
               "\n- Histogram shows the number of attachments contained in each bucket.\n");
  ReportPrintf(
      out,
      "- Percentages are the percent of total disk space of all attachments per bucket.\n");
  ReportPrintf(out, "VELK Minimum Size versus number of QBJ's and Disk Space: \n\n");
  printMinimumSizeTable(out, buckets);
}
