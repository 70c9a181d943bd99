// The summary block after the last row, and under -p the extrapolated estimate.
#pragma once

#include "estimate/records.h"
#include "startup/run_options.h"

// Reads record, gRunTotals, options.flags/percent and whether the data file is open.
void PrintSummary(const DatabaseEstimate& record, const RunOptions& options);
