// The attachment scan of one opened database: its preparation (the "@Attachments"
// selection and its size), the sampling draw, and the search of every $FILE attachment of
// the matching notes into its findings. The database's job (scan/database_job.h) runs
// these steps and tells the sinks what they found.
#pragma once

#include <cstdint>

#include "run/run.h"
#include "runtime/rt.h"
#include "scan/database_findings.h"
#include "scan/sampling.h"
#include "scan/walk_job.h"

// What the search of one database needs and what it finds.
struct DatabaseScan {
  const RunSettings& settings;
  WalkTurn& turn;    // hears each attachment counted, for the progress line
  const char* path;  // as opened and as reported
  RtHandle database;
  DatabaseFindings& found;  // what the search found, told once it completed
  // A worker's search is dropped when the run is interrupted: it skips the notes left.
  bool stopOnInterrupt = false;
  // The attachments' content digests are read: the run matches by content, or the
  // database was imported from a mailbox and no rule was set.
  bool readDigests = false;
};

// What every opened database needs before its draw: the compiled selection and its size.
struct PreparedDatabase {
  RtFormula formula = 0;      // released by the caller (RtMemFree)
  RtStatus compileError = 0;  // the formula did not compile: the database fails
  uint32_t sizeKb = 0;
  RtStatus sizeStatus = 0;  // a size that could not be read: counted with errors
  bool mailbox = false;     // imported from one mailbox (RT_DB_MAILBOX)
};

// Compiles the selection and reads the size of `path`. False when the selection did not
// compile (prepared->compileError); nothing is then left to release.
bool prepareDatabase(const char* path, PreparedDatabase* prepared);

// The sampling draw of -p, made for every database that opened and whose selection
// compiled, in walk order. True: the database is examined.
bool drawExamine(const RunSettings& settings, SamplingGenerator& sampling);

// Runs the note search into scan.found. 0, or the status (masked) that aborts the
// database; the findings are then forgotten.
RtStatus searchDatabase(DatabaseScan& scan, RtFormula formula);

// Callback of the note search (context: the DatabaseScan); always returns 0.
RtStatus scanNote(void* context, const RtSearchMatch* match);
