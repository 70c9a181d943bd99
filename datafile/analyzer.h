// The analyzer (-a): reads attachment data files back into the records, the run-wide
// catalogue and the size buckets, printing one table row per DBASE record.
//
// Reading rules: a record is a piece of at most 399 characters (a longer line is read
// as several pieces, each a record); fields are the runs between asterisks; the type
// must be exactly one of HEADR, DBASE, ATTMT, FOOTR; texts keep their first 255
// characters; numbers convert leniently and are kept as 32 bits (the compression type
// as 16). A NUL byte ends the text of its line. Malformed records are counted in
// analyzerErrorCount and never stop the reading.
#pragma once

#include <cstdint>
#include <cstdio>

#include "startup/run_options.h"

// Records with errors over all files of the run.
extern uint32_t analyzerErrorCount;

// The whole analysis run over gRunFiles.analyzerInput (one data file, or an indirect
// file when FLAG_INDIRECT), up to and including the error-count line: resets the
// run-wide record (releasing its catalogue) and leaves it filled for the driver's
// closing reports. A listed file that cannot be opened is named on the console and
// skipped. Returns the status of the last path construction (0 when none was made).
uint32_t RunAnalysis(RunOptions& options);

// Reads one open data file to its end (the caller opens it in binary mode and closes
// it); prints a table row per database and leaves gDatabase reset. Writes
// options.currentName, minimumSize and percent from the records. Returns 0.
int AnalyzeDataFile(RunOptions& options, FILE* file);

// Forgets the error count, the taken header and any pending database (between
// in-process runs).
void resetAnalyzerState();
