// OutcomeSink: watches a run for what the report alone leaves unsaid, and collects one
// line for standard error for each: a data file named by an indirect file that did not
// open (its server is missing from the merged figures), a data file that held no valid
// record, a directory that held no database, a data directory that cannot be used, and
// a relative path that was looked for in the data directory and not found there.
//
// It holds its lines in the run's diagnostics, said once the run has ended; the driver
// fails the run when failed() says output or input was lost. It never changes the report.
#pragma once

#include <string>

#include "output/diagnostics.h"
#include "run/sink.h"

class OutcomeSink final : public Sink {
 public:
  explicit OutcomeSink(Diagnostics& diagnostics) : diagnostics_(diagnostics) {}

  void runStart(const RunStart& e) override;
  void inputFailed(const char* what, const char* path, uint16_t status) override;
  void inputFileFailed(const char* name) override;
  void noValidRecord(const char* name) override;
  void beginDatabase(const DatabaseFound&) override { ++databasesFound_; }
  void databaseFailed(const char* path, uint16_t status) override;
  void endRun(const RunEnd& e) override;

  // Input the user asked for was lost (a listed data file, a file with no record).
  bool failed() const { return failed_; }

 private:
  void add(const std::string& line) {
    diagnostics_.hold(Diagnostics::Held::Outcome, "velkest: " + line);
  }
  // Names the data directory a relative path was looked for in, once per run.
  void noteRelative(const char* path, uint16_t status);

  RunMode mode_ = RunMode::Directory;
  std::string input_;
  bool started_ = false;
  bool relativeNoted_ = false;
  bool failed_ = false;
  uint64_t databasesFound_ = 0;
  Diagnostics& diagnostics_;
};
