// The size distribution histogram and the minimum-size table. Prints nothing when the
// run removed no attachment space (gRunTotals.all.storedKb == 0).
#pragma once

// Reads gBuckets and gRunTotals.all.storedKb; sets (not adds to) countFromHere,
// uniqueKbFromHere and percent of every bucket row, so it may run again in the same
// process with the same result.
void PrintSizeHistogram();
