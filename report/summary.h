// The summary block after the last row, and under -p the extrapolated estimate.
#pragma once

#include <cstdint>

#include "output/report_output.h"
#include "report/run_figures.h"
#include "run/run_settings.h"

// What of the run, beyond its figures, the summary shows.
struct SummaryView {
  uint16_t flags;             // FLAG_SAMPLE adds the extrapolation
  uint16_t percent;           // the sampling percentage named in the extrapolation's heading
  bool dataFileOpen;          // duplicates are not looked for while the data file is written
  bool matchContent = false;  // duplicates are the same bytes, whatever their names
};

// Prints the run's figures (BuildFigures): sizes after moving the attachments out never
// go below 0 KB; under FLAG_SAMPLE the extrapolated figures follow, scaled by the
// analysed share of database space (the measured ones when there is no usable share).
void PrintSummary(ReportOutput& out, const RunFigures& figures, const SummaryView& view);
