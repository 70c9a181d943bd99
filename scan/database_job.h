// DatabaseJob: one ZDX database of a walk, from its path to what its scan came to. It is
// opened, prepared, drawn for (-p) and searched where the walk runs it, and told to the
// sinks in its place: failed, passed over, aborted, or begun with what it holds and ended.
// RefusedDatabaseJob: a path refused before opening (it does not fit), told as failed.
#pragma once

#include <cstdint>
#include <string>

#include "run/run.h"
#include "runtime/rt.h"
#include "scan/database_findings.h"
#include "scan/walk_job.h"

class DatabaseJob final : public WalkJob {
 public:
  // `status`, when given, receives what the one-database walk reports as its status: the
  // open or compile error, the search's, or the size's (0 when all went well).
  explicit DatabaseJob(const char* path, RtStatus* status = nullptr)
      : path_(path), status_(status) {}

  void run(WalkTurn& turn) override;
  void tell(Run& run) override;

 private:
  enum class State : uint8_t { Dropped, Failed, Scanned };
  State state_ = State::Dropped;
  std::string path_;
  RtStatus* status_;
  RtStatus failedStatus_ = 0;  // Failed: the status databaseFailed says
  uint32_t sizeKb_ = 0;
  RtStatus sizeStatus_ = 0;
  bool examined_ = false;
  RtStatus searchStatus_ = 0;  // not 0: the database is aborted
  DatabaseFindings found_;
};

class RefusedDatabaseJob final : public WalkJob {
 public:
  // `evenIfInterrupted`: told also once the run is interrupted (the directory walk, which
  // refuses a path as it comes to it; a list walk stops reading at the interrupt).
  RefusedDatabaseJob(const char* path, RtStatus status, bool evenIfInterrupted)
      : path_(path), status_(status), evenIfInterrupted_(evenIfInterrupted) {}

  void run(WalkTurn&) override {}
  void tell(Run& run) override { run.sinks.databaseFailed(path_.c_str(), status_); }
  bool toldIfInterrupted() const override { return evenIfInterrupted_; }

 private:
  std::string path_;
  RtStatus status_;
  bool evenIfInterrupted_;
};
