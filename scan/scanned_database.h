// ScannedDatabase: one database of the parallel walk, from its path to what its scan
// came to. A worker thread opens and searches it; the delivering thread then tells the
// sinks exactly what the serial walk would have told them for it, in the same order.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include "run/run.h"
#include "runtime/rt.h"
#include "scan/database_findings.h"
#include "scan/draw_turns.h"

class ScannedDatabase {
 public:
  ScannedDatabase();

  // A database to open and search.
  void setDatabase(const char* path);
  // A path refused before opening (it does not fit): told as failed, without a row;
  // `evenIfInterrupted`: told also once the run is interrupted.
  void setRefused(const char* path, RtStatus status, bool evenIfInterrupted);
  bool refused() const { return state_ == State::Refused; }
  // Whether the database is told once the run was interrupted.
  bool toldIfInterrupted() const {
    return state_ == State::Refused && refusedEvenIfInterrupted_;
  }

  // Worker side: opens, prepares, draws (at `position` of the walk), searches and
  // closes the database. Touches no sink and no progress.
  void scan(const RunSettings& settings, DrawTurns& draws, uint64_t position);
  // The scan threw (memory ran out): the exception is thrown again where the database
  // is told, so the run ends as the serial walk's would, at the same database.
  void scanFailed(std::exception_ptr error);
  // Delivering side: tells the sinks and the progress what the scan came to.
  void tell(Run& run);
  // Forgets the database, keeping a modest amount of storage for the next one.
  void reset();

 private:
  enum class State : uint8_t { Empty, Refused, Failed, Scanned, Dropped, Thrown };
  State state_ = State::Empty;
  std::string path_;
  RtStatus failedStatus_ = 0;  // Refused, Failed: the status databaseFailed says
  bool refusedEvenIfInterrupted_ = false;
  uint32_t sizeKb_ = 0;
  RtStatus sizeStatus_ = 0;
  bool examined_ = false;
  RtStatus searchStatus_ = 0;  // not 0: the database is aborted
  uint32_t counted_ = 0;       // attachments counted, for the progress line
  DatabaseFindings found_;
  std::exception_ptr error_;
};
