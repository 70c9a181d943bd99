// DatabaseJob: the open, draw, search and telling of one ZDX database.
#include "scan/database_job.h"

#include "scan/scan_database.h"

void DatabaseJob::run(WalkTurn& turn) {
  // An interrupted walk passes over the databases left; the driver ends the run.
  if (RtInterruptRequested()) return;
  const char* path = path_.c_str();
  RtHandle database = 0;
  PreparedDatabase prepared;
  // Released on every way out, a lack of memory (an exception) included.
  struct Release {
    RtHandle& database;
    RtFormula& formula;
    ~Release() {
      if (formula != 0) RtMemFree(formula);
      if (database != 0) RtDbClose(database);
    }
  } release{database, prepared.formula};
  RtStatus result = RtDbOpenEx(path, RT_OPEN_SCAN, &database);
  if (result != 0) {
    state_ = State::Failed;
    failedStatus_ = result & RT_ERROR_MASK;
  } else if (!prepareDatabase(path, &prepared)) {
    state_ = State::Failed;
    failedStatus_ = prepared.compileError & RT_ERROR_MASK;
    result = prepared.compileError;
  } else {
    state_ = State::Scanned;
    sizeKb_ = prepared.sizeKb;
    // A size that could not be read still gives the database its row, counted with errors.
    sizeStatus_ = prepared.sizeStatus;
    result = sizeStatus_;
  }
  examined_ = turn.draw(state_ == State::Scanned);
  if (state_ == State::Scanned && examined_) {
    DatabaseScan scan{turn.settings(), turn, path, database, found_};
    scan.stopOnInterrupt = turn.cutOnInterrupt();
    // Mail matches by content: a database imported from a mailbox does, as its store does.
    scan.readDigests =
        turn.settings().matchContent || (!turn.settings().matchGiven && prepared.mailbox);
    searchStatus_ = searchDatabase(scan, prepared.formula);
    if (searchStatus_ != 0) result = searchStatus_;
  }
  if (status_ != nullptr) *status_ = result;
}

void DatabaseJob::tell(Run& run) {
  SinkList& sinks = run.sinks;
  const char* path = path_.c_str();
  switch (state_) {
    case State::Dropped:
      return;
    case State::Failed:
      sinks.databaseFailed(path, failedStatus_);
      return;
    case State::Scanned:
      sinks.beginDatabase(DatabaseFound{path, sizeKb_, examined_ ? 1u : 0u});
      if (examined_ && searchStatus_ != 0) {
        sinks.abortDatabase(searchStatus_);
        return;
      }
      if (examined_) found_.tell(sinks, path, run.lookups);
      sinks.endDatabase(sizeStatus_);
      return;
  }
}
