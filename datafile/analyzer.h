// The analyzer (-a): reads attachment data files back into the records, the run-wide
// catalogue and the size buckets, printing one table row per DBASE record.
#pragma once

#include <cstdint>
#include <cstdio>

#include "startup/run_options.h"

// Records with errors over all files of the run.
extern uint32_t analyzerErrorCount;

// The whole analysis run over gRunFiles.analyzerInput (one data file, or an indirect
// file when FLAG_INDIRECT), up to and including the error-count line. Returns the
// last status of path construction (0 when none failed).
uint32_t RunAnalysis(RunOptions& options);

// Reads one open data file to its end; returns 0.
int AnalyzeDataFile(RunOptions& options, FILE* file);

void resetAnalyzerState();
