// The summary block after the last row, and under -p the extrapolated estimate.
#pragma once

#include "estimate/records.h"
#include "startup/run_options.h"

// Reads record, gRunTotals, options.flags/percent and whether the data file is open.
// Sizes after moving the attachments out never go below 0 KB, even when storedKb
// exceeds sizeKb. Under FLAG_SAMPLE the figures are scaled by the analysed share of
// database space; when there is no usable share (nothing reached, everything passed
// over) the extrapolated figures are the measured ones.
void PrintSummary(const DatabaseEstimate& record, const RunOptions& options);
