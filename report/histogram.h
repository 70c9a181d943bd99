// The size distribution histogram and the minimum-size table, from the run's figures.
// Prints nothing when the run removed no attachment space (attachmentSpaceKb is 0).
#pragma once

#include <cstdint>

#include "estimate/records.h"
#include "output/report_output.h"
#include "report/run_figures.h"

void PrintSizeHistogram(ReportOutput& out, const RunFigures& figures);
