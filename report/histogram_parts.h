// The pieces of the size histogram: the per-bucket sums and shares, the bar heights,
// and the printed blocks (chart, share and label lines, minimum-size table). Each
// printing function prints complete lines through ReportPrintf.
#pragma once

#include <cstdint>

#include "estimate/records.h"
#include "output/report_output.h"

// Assigns countFromHere, uniqueCountFromHere, uniqueKbFromHere and percent of every row of
// buckets from its counts and storedKb, the run's attachment space: shares never below 0, and
// all 0 when storedKb is 0. Assigning rather than adding keeps it repeatable (BuildFigures).
void computeBucketTotals(SizeBucketTable& buckets, uint64_t storedKb);

// The chart's full scale: the largest bucket count, but at least 20.
uint32_t chartFullScale(const SizeBucketTable& buckets);

// Lines of the bar a bucket with count shows under full scale (count <= fullScale):
// 1 below 10% of the scale, 3 more for each further full 10%, 30 at 100%. Taken in 64
// bits, so counts of any size give the right height.
uint32_t stackHeight(uint32_t count, uint32_t fullScale);

// The 30 chart lines, top first.
void printChartLines(ReportOutput& out, const SizeBucketTable& buckets, uint32_t fullScale);
// The line of each bucket's share of the attachment space ("%2.1f%%", never negative).
void printShareLine(ReportOutput& out, const SizeBucketTable& buckets);
// The line of the bucket limits; the last cell shows ">" and the tenth limit.
void printLabelLine(ReportOutput& out, const SizeBucketTable& buckets);
// Ten lines: objects and store space for each possible minimum size, then "\n\n".
void printMinimumSizeTable(ReportOutput& out, const SizeBucketTable& buckets);
