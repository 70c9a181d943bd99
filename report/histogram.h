// The size distribution histogram and the minimum-size table. Prints nothing when the
// run removed no attachment space (storedKb, the run-wide record's, is 0).
#pragma once

#include <cstdint>

#include "estimate/records.h"
#include "output/report_output.h"

// Sets (not adds to) countFromHere, uniqueKbFromHere and percent of every bucket row,
// so it may run again with the same result.
void PrintSizeHistogram(ReportOutput& out, SizeBucketTable& buckets, uint64_t storedKb);
