// The framed lines of the size histogram: the bars, the shares and the bucket labels.
// Bucket i owns the cell between the borders at columns 7i and 7i+7.
#include <cstdio>

#include "common/limits.h"
#include "estimate/records.h"
#include "output/report_output.h"
#include "report/histogram_parts.h"

namespace {

constexpr int32_t kLineWidth = LINE_WIDTH;
constexpr int32_t kChartLines = 30;

void placeBorder(char* line, int32_t column) {
  PlaceField(line, kLineWidth, "|", column, 1, false, ALIGN_LEFT);
}

// Borders on both sides of bucket i's cell and text centred inside it.
void placeCell(char* line, int bucket, const char* text) {
  const int32_t left = 7 * bucket;
  placeBorder(line, left);
  PlaceField(line, kLineWidth, text, left + 1, 6, false, ALIGN_CENTRE);
  placeBorder(line, left + 7);
}

}  // namespace

void printChartLines(ReportOutput& out, const SizeBucketTable& buckets, uint32_t fullScale) {
  uint32_t heights[BUCKET_COUNT];
  char counts[BUCKET_COUNT][16];
  for (int i = 0; i < BUCKET_COUNT; ++i) {
    heights[i] = stackHeight(buckets.rows[i].count, fullScale);
    snprintf(counts[i], sizeof counts[i], "%d", static_cast<int32_t>(buckets.rows[i].count));
  }
  for (int32_t row = kChartLines; row >= 1; --row) {
    char line[kLineWidth];
    BlankLine(line, kLineWidth);
    placeBorder(line, 0);
    for (int i = 0; i < BUCKET_COUNT; ++i) {
      if (static_cast<uint32_t>(row) <= heights[i]) placeCell(line, i, counts[i]);
    }
    placeBorder(line, 77);
    ReportPrintf(out, "%s\n", line);
  }
}

void printShareLine(ReportOutput& out, const SizeBucketTable& buckets) {
  char line[kLineWidth];
  BlankLine(line, kLineWidth);
  for (int i = 0; i < BUCKET_COUNT; ++i) {
    // Float rounding can leave an empty bucket a hair below zero.
    const float percent = buckets.rows[i].percent < 0.0f ? 0.0f : buckets.rows[i].percent;
    char text[64];
    snprintf(text, sizeof text, "%2.1f%%", static_cast<double>(percent));
    placeCell(line, i, text);
  }
  ReportPrintf(out, "%s\n", line);
}

void printLabelLine(ReportOutput& out, const SizeBucketTable& buckets) {
  char line[kLineWidth];
  BlankLine(line, kLineWidth);
  char text[32];
  for (int i = 0; i < BUCKET_COUNT - 1; ++i) {
    FormatSize(buckets.rows[i].limit, text, sizeof text, SIZE_BYTES_WHOLE);
    placeCell(line, i, text);
  }
  // The last bucket has no upper bound: it holds everything from the tenth limit up.
  char last[40];
  FormatSize(buckets.rows[BUCKET_COUNT - 2].limit, text, sizeof text, SIZE_BYTES_WHOLE);
  snprintf(last, sizeof last, ">%s", text);
  placeCell(line, BUCKET_COUNT - 1, last);
  ReportPrintf(out, "%s\n", line);
}
