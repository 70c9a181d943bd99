// The attachment scan of one opened database: the sampling draw, the "@Attachments"
// search and every $FILE attachment of the matching notes, told to the sinks. The steps
// are also used one by one by the parallel walk, whose workers search and whose
// delivering thread tells.
#pragma once

#include <cstdint>

#include "output/progress.h"
#include "run/run.h"
#include "runtime/rt.h"
#include "scan/database_findings.h"
#include "scan/sampling.h"

// What the search of one database needs and what it finds.
struct DatabaseScan {
  const RunSettings& settings;
  // Told of each attachment as it is found (the serial walk); nullptr on a worker thread,
  // where the attachments are only counted and the progress is told later.
  Progress* progress;
  const char* path;  // as opened and as reported
  RtHandle database;
  DatabaseFindings& found;  // what the search found, told once it completed
  uint32_t counted = 0;     // attachments counted (without a progress to tell)
  // A worker's search is dropped when the run is interrupted: it skips the notes left.
  bool stopOnInterrupt = false;
};

// What every opened database needs before its draw: the compiled selection and its size.
struct PreparedDatabase {
  RtFormula formula = 0;      // released by the caller (RtMemFree)
  RtStatus compileError = 0;  // the formula did not compile: the database fails
  uint32_t sizeKb = 0;
  RtStatus sizeStatus = 0;  // a size that could not be read: counted with errors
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

// The serial scan: returns 0, or the status that counts the database as skipped due to
// an error. What the search finds is told to the sinks only once it completed; a search
// that fails aborts the database with nothing of it counted. Leaves the database open:
// its opener closes it.
RtStatus scanDatabase(Run& run, SamplingGenerator& sampling, DatabaseScan& scan);

// Callback of the note search (context: the DatabaseScan); always returns 0.
RtStatus scanNote(void* context, const RtSearchMatch* match);
