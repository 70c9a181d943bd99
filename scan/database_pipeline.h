// DatabasePipeline: the parallel walk's engine. Databases come in walk order; worker
// threads open and search them side by side; one delivering thread tells the sinks
// about each in walk order, so the sinks, the report, the data file and standard error
// hear exactly what the serial walk would have said. Sinks and progress are touched by
// the delivering thread only.
//
// Memory: a window of at most 4 databases per worker is held between being named and
// being told; a producer that finds the window full waits (or, when it is the
// delivering thread itself, tells databases first to make room).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "run/run.h"
#include "scan/draw_turns.h"
#include "scan/scanned_database.h"

class DatabasePipeline {
 public:
  // Starts up to `threads` workers (fewer when the system refuses more threads).
  DatabasePipeline(Run& run, uint32_t threads);
  // Stops the workers; whatever was not told by then is dropped.
  ~DatabasePipeline();
  // Gives the walk up: the workers stop after their current database, a waiting producer
  // returns and adds nothing more.
  void stop();
  DatabasePipeline(const DatabasePipeline&) = delete;
  DatabasePipeline& operator=(const DatabasePipeline&) = delete;

  // How many workers run: 0 means the walk must be made serially.
  size_t workers() const { return workers_.size(); }

  // Producer side, in walk order; each waits while the window is full.
  void add(const char* path);
  // A path refused before opening: told as failed, in its place. The serial directory
  // walk tells such paths even once the run is interrupted (`evenIfInterrupted`); the
  // serial list walk stops reading at the interrupt, and so tells nothing after it.
  void addRefused(const char* path, RtStatus status, bool evenIfInterrupted);
  // No more databases come.
  void endWalk();

  // Delivering side. Tells the databases at the front that are done, without waiting.
  void deliverReady();
  // Tells databases, waiting for them as needed, until the window has room for one more.
  void makeRoom();
  // Tells every database until the walk has ended and all were told.
  void deliverAll();

 private:
  ScannedDatabase& at(uint64_t position) { return slots_[position % slots_.size()]; }
  // Takes the next place of the window for the producer (waits for room); false when
  // the pipeline is stopping.
  bool reserve(std::unique_lock<std::mutex>& lock);
  // Tells the front database; waits for it when `wait`. False when there was none to
  // tell (not done, or none left).
  bool deliverOne(bool wait);
  void work();

  Run& run_;
  DrawTurns draws_;
  std::vector<ScannedDatabase> slots_;  // the window, by walk position % size
  std::vector<bool> done_;              // by walk position % size: scanned or refused
  std::mutex mutex_;
  std::condition_variable work_;   // workers: a database was added, or stop
  std::condition_variable ready_;  // delivering thread: a database is done, or the end
  std::condition_variable room_;   // producer: a database was told
  uint64_t head_ = 0;              // next position to tell
  uint64_t claimed_ = 0;           // next position for a worker
  uint64_t tail_ = 0;              // next position to add
  bool ended_ = false;             // endWalk was called
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};
