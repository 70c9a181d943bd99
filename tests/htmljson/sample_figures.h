// Figures for the report writers' tests: a small hand-built run with awkward names, and a
// realistic generated server whose figures are computed the way the estimator counts
// them (so the sample pages look like real ones).
#pragma once

#include <cstdint>
#include <string>

#include "report/report_figures.h"

// Three databases with names that need escaping or are not UTF-8, sizes beyond 32 bits,
// and duplicates known. Every figure is fixed, so tests can compare exact values.
ReportFigures HandBuiltFigures();

struct SampleServer {
  int databases = 12;
  int attachmentsPerDatabase = 40;
  uint32_t seed = 7;
  uint32_t samplePercent = 0;  // 0: every database analysed
};

// A generated server's run: a directory of mail databases with a pool of shared files.
ReportFigures GeneratedFigures(const SampleServer& server);
