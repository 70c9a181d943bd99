// The minimum-size table: for each possible minimum attachment size of the store, how
// many objects it would receive and how much space its distinct objects would take.
#include <cstdio>

#include "common/limits.h"
#include "estimate/records.h"
#include "output/report_output.h"
#include "report/histogram_parts.h"

void printMinimumSizeTable(ReportOutput& out, const SizeBucketTable& buckets) {
  constexpr int32_t kLineWidth = LINE_WIDTH;
  for (int k = 0; k < BUCKET_COUNT - 1; ++k) {
    // Line k starts at the lower bound of bucket k.
    const uint32_t minimum = k == 0 ? 0 : buckets.rows[k - 1].limit;
    const SizeBucket& bucket = buckets.rows[k];
    char line[kLineWidth];
    char text[32];
    BlankLine(line, kLineWidth);
    FormatSize(minimum, text, sizeof text, SIZE_BYTES);
    PlaceField(line, kLineWidth, text, 0, 8, false, ALIGN_RIGHT);
    PlaceField(line, kLineWidth, "will result in", 9, 14, false, ALIGN_LEFT);
    snprintf(text, sizeof text, "%d", static_cast<int32_t>(bucket.countFromHere));
    PlaceField(line, kLineWidth, text, 24, 9, false, ALIGN_RIGHT);
    PlaceField(line, kLineWidth, ".qbj files using", 34, 16, false, ALIGN_LEFT);
    FormatSize(bucket.uniqueKbFromHere, text, sizeof text, SIZE_KILOBYTES);
    PlaceField(line, kLineWidth, text, 51, 10, false, ALIGN_RIGHT);
    ReportPrintf(out, "%s\n", line);
  }
  ReportPrintf(out, "\n\n");
}
