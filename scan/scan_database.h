// The attachment scan of one opened database: the sampling draw, the "@Attachments"
// search and every $FILE attachment of the matching notes, told to the sinks.
#pragma once

#include "run/run.h"
#include "runtime/rt.h"
#include "scan/database_findings.h"
#include "scan/sampling.h"

// What the scan of one database needs besides the run.
struct DatabaseScan {
  Run& run;
  SamplingGenerator& sampling;
  const char* path;  // as opened and as reported
  RtHandle database;
  DatabaseFindings found{};  // what the search found, told once it completed
};

// Returns 0, or the status that counts the database as skipped due to an error. What
// the search finds is told to the sinks only once it completed; a search that fails
// aborts the database with nothing of it counted. Leaves the database open: its opener
// closes it.
RtStatus scanDatabase(DatabaseScan& scan);

// Callback of the note search (context: the DatabaseScan); always returns 0.
RtStatus scanNote(void* context, const RtSearchMatch* match);
