// The size distribution histogram and the minimum-size table. Prints nothing when the
// run removed no attachment space (gRunTotals.all.storedKb == 0).
#pragma once

void PrintSizeHistogram();
