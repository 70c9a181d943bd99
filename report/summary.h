// The summary block after the last row, and under -p the extrapolated estimate.
#pragma once

#include <cstdint>

#include "estimate/records.h"
#include "output/report_output.h"
#include "run/run_settings.h"

// What of the run, beyond its figures, the summary shows.
struct SummaryView {
  uint16_t flags;             // FLAG_SAMPLE adds the extrapolation
  uint16_t percent;           // the sampling percentage named in the extrapolation's heading
  bool dataFileOpen;          // duplicates are not looked for while the data file is written
  bool matchContent = false;  // duplicates are the same bytes, whatever their names
};

// Sizes after moving the attachments out never go below 0 KB, even when storedKb
// exceeds sizeKb. Under FLAG_SAMPLE the figures are scaled by the analysed share of
// database space; when there is no usable share (nothing reached, everything passed
// over) the extrapolated figures are the measured ones.
void PrintSummary(ReportOutput& out, const DatabaseEstimate& record, const RunTotals& totals,
                  const SummaryView& view);
