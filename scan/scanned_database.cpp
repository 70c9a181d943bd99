// ScannedDatabase: a database of the parallel walk, scanned on a worker and told on the
// delivering thread.
#include "scan/scanned_database.h"

#include "scan/scan_database.h"

namespace {

// A path's storage, enough for any walk's path, kept from database to database.
constexpr size_t kPathReserve = 4096;

}  // namespace

// The reserve lets each reused object take paths up to that length without reallocating.
ScannedDatabase::ScannedDatabase() { path_.reserve(kPathReserve); }

void ScannedDatabase::setDatabase(const char* path) {
  state_ = State::Empty;
  path_.assign(path);
}

void ScannedDatabase::setRefused(const char* path, RtStatus status, bool evenIfInterrupted) {
  state_ = State::Refused;
  path_.assign(path);
  failedStatus_ = status;
  refusedEvenIfInterrupted_ = evenIfInterrupted;
}

void ScannedDatabase::scan(const RunSettings& settings, DrawTurns& draws, uint64_t position) {
  // An interrupted walk passes over the databases left, as the serial walk does.
  if (RtInterruptRequested()) {
    state_ = State::Dropped;
    // The position is settled even when dropped, because the draws after it wait for it; Dropped
    // is later told as nothing.
    draws.settle(position, false);
    return;
  }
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
  // A status that is not 0 from the open, or a compile error, makes the database Failed, and the
  // status is kept masked for databaseFailed.
  RtStatus status = RtDbOpenEx(path, RT_OPEN_SCAN, &database);
  if (status != 0) {
    state_ = State::Failed;
    failedStatus_ = status & RT_ERROR_MASK;
  } else if (!prepareDatabase(path, &prepared)) {
    state_ = State::Failed;
    failedStatus_ = prepared.compileError & RT_ERROR_MASK;
  } else {
    state_ = State::Scanned;
    sizeKb_ = prepared.sizeKb;
    sizeStatus_ = prepared.sizeStatus;
  }
  // Only a Scanned database takes part in the draw, and every path settles `position` exactly
  // once.
  examined_ = draws.settle(position, state_ == State::Scanned);
  if (state_ == State::Scanned && examined_) {
    DatabaseScan scan{settings, nullptr, path, database, found_};
    scan.stopOnInterrupt = true;
    searchStatus_ = searchDatabase(scan, prepared.formula);
    counted_ = scan.counted;
  }
}

void ScannedDatabase::scanFailed(std::exception_ptr error) {
  state_ = State::Thrown;
  error_ = std::move(error);
}

// Runs on the delivering thread in walk order, giving the sinks the calls the serial walk makes
// for this database.
void ScannedDatabase::tell(Run& run) {
  SinkList& sinks = run.sinks;
  const char* path = path_.c_str();
  switch (state_) {
    case State::Thrown:
      // Rethrowing here leaves databaseDone untold, so the run ends at this database.
      std::rethrow_exception(error_);
    case State::Empty:
    case State::Dropped:
      return;
    // A refused path returns before databaseDone, while Failed breaks out to it.
    case State::Refused:
      sinks.databaseFailed(path, failedStatus_);
      return;
    case State::Failed:
      sinks.databaseFailed(path, failedStatus_);
      break;
    case State::Scanned:
      sinks.beginDatabase(DatabaseFound{path, sizeKb_, examined_ ? 1u : 0u});
      // A database passed over by the draw gets beginDatabase with analysed 0 and an immediate end
      // carrying its size status.
      if (!examined_) {
        sinks.endDatabase(sizeStatus_);
        break;
      }
      // The worker's count is replayed one attachment at a time, and only while the progress line
      // is active.
      if (run.progress.active()) {
        for (uint32_t i = 0; i < counted_; ++i) run.progress.attachmentCounted();
      }
      // An aborted search sends abortDatabase instead of the findings and endDatabase.
      if (searchStatus_ != 0) {
        sinks.abortDatabase(searchStatus_);
        break;
      }
      found_.tell(sinks, path);
      sinks.endDatabase(sizeStatus_);
      break;
  }
  run.progress.databaseDone();
}

void ScannedDatabase::reset() {
  state_ = State::Empty;
  path_.clear();
  failedStatus_ = 0;
  refusedEvenIfInterrupted_ = false;
  sizeKb_ = 0;
  sizeStatus_ = 0;
  examined_ = false;
  searchStatus_ = 0;
  counted_ = 0;
  error_ = nullptr;
  // clear forgets the findings and trim then gives back their excess storage.
  found_.clear();
  found_.trim();
}
