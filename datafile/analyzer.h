// The analyzer (-a), a source: reads attachment data files back and tells the run's
// sinks what their records hold, as a scan of the same databases would have.
//
// Reading rules: a record is a piece of at most 399 characters (a longer line is read
// as several pieces, each a record); fields are the runs between asterisks; the type
// must be exactly one of HEADR, DBASE, ATTMT, FOOTR; texts keep their first 255
// characters; numbers convert leniently and are kept as 32 bits (the compression type
// as 16). A NUL byte ends the text of its line. Malformed records are counted as
// records with errors and never stop the reading.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "datafile/header_rule.h"
#include "datafile/piece_reader.h"
#include "run/run.h"

class DataFileReader {
 public:
  // matchContent: an ATTMT record's eighth field (a digest) is read, and its entry
  // matches by content; otherwise the field is passed over. threads > 1: each file is
  // read ahead on that many threads (ReadAhead); the sinks see the same events.
  // lookups: the run-wide lookups, made ahead on the threads and hinted ahead of their
  // turn; null when nothing looks for run-wide duplicates.
  DataFileReader(Sink& sink, Progress* progress, bool matchContent = false,
                 uint32_t threads = 1, RunWideLookups* lookups = nullptr);

  // Reads one open data file to its end (the caller opens it in binary mode and closes
  // it). A database record starts a database and finishes the one before; the last
  // database is finished at the end of the file. False when the reading stopped on a
  // read error. An interrupt request (RtInterruptRequested) stops the reading before
  // the next record; what was read is finished as at the end of the file.
  bool AnalyzeDataFile(FILE* file);
  // The last file read held a well-formed FOOTR record: the writer got to its end.
  bool footerSeen() const { return footerSeen_; }
  // The last reading stopped on an interrupt request.
  bool interrupted() const { return interrupted_; }

  // Records with errors over all files read so far.
  uint32_t recordErrors() const { return recordErrors_; }
  // Of those, header records with a field missing before the run's header was found.
  uint32_t headerErrors() const { return headerErrors_; }
  // Records read (well-formed or not) over all files read so far.
  uint64_t recordsRead() const { return recordsRead_; }

 private:
  struct Pending;
  bool readInTurn(FILE* file);
  bool readAhead(FILE* file);
  void handle(const struct AheadRecord& record);
  void readOther(const char* text, size_t length);
  void readDatabase(class FieldCursor& fields);
  void readHeader(class FieldCursor& fields);
  void readFooter(class FieldCursor& fields);

  Sink& sink_;
  Progress* progress_;
  bool matchContent_;
  uint32_t threads_;
  RunWideLookups* lookups_;
  std::unique_ptr<char[]> block_;
  uint32_t recordErrors_ = 0;
  uint32_t headerErrors_ = 0;
  uint64_t recordsRead_ = 0;
  // Only the first complete HEADR of the whole run is used, even over many files.
  RunHeaderRule headerRule_;
  // A database has begun whose end has not been told yet.
  bool databasePending_ = false;
  bool footerSeen_ = false;
  bool interrupted_ = false;
  char headerInput_[TEXT_CAPACITY] = {};
};

// A data file that was not read whole: the figures hold only the part before its end.
struct IncompleteDataFile {
  enum Kind : uint8_t { NO_FOOTER, READ_ERROR } kind;
  std::string path;
};

// The whole analysis run over run.files.analyzerInput (one data file, or an indirect
// file when FLAG_INDIRECT), up to and including sourceEnd. A listed file that cannot be
// opened is told to the sinks (inputFileFailed) and skipped; a file read without one
// valid record is told to them too (noValidRecord). Files that ended without their FOOTR
// record or on a read error are added to *incomplete, when given (the driver says so).
// An interrupt request stops the reading between records and between files. Returns
// the status of the last path construction (0 when none was made).
uint32_t RunAnalysis(Run& run, std::vector<IncompleteDataFile>* incomplete = nullptr);

// Whether an input of -a (a data file, or a list when `list`) records a run that matched by
// content: the header of the data file, or of the first listed file that opens. Leaves
// the input at its start. The analyzer and the cluster's loader both ask it.
bool InputSaysContent(FILE* input, bool list);
// The same for the run's own input.
// Whether the input of -a records a run that matched by content: the header of the data
// file, or of the first listed file that opens. Leaves the input at its start.
bool AnalysisInputSaysContent(const Run& run);
