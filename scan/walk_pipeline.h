// WalkPipeline: the engine of every walk. A producer hands it jobs (scan/walk_job.h) in
// walk order; worker threads run them side by side; the delivering thread tells them in
// walk order, so the sinks, the report, the data file and standard error hear exactly
// what a one-thread walk would have said. With no workers, each job is run and told on
// the delivering thread as it is added: that is the one-thread walk.
//
// A job may split into sub-jobs while it runs; they run on any worker and are told in the
// order added, after their parent's tell and before its tellEnd.
//
// Memory: a window of at most 4 jobs per worker (sub-jobs included) is held between being
// added and being told; a producer that finds it full waits (or, on the delivering
// thread, tells jobs first to make room), a job adding a sub-job runs queued sub-jobs
// itself meanwhile. The front job may hold one sub-job beyond the window, so that a
// window full of the jobs after it never keeps it from going on.
//
// Interrupts: with workers, once the run is interrupted nothing more is told (but jobs
// that are toldIfInterrupted), so what was told is a leading part of the walk. With no
// workers, the job in hand when the interrupt came is finished and told; jobs begun
// after it are not. A job that split and was cut there stays without its end: the run
// ends early anyway.
//
// Exceptions thrown by a job (memory ran out) are thrown again where it is told, so the
// run ends where the one-thread walk's would.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "run/run.h"
#include "scan/draw_turns.h"
#include "scan/walk_job.h"

class WalkPipeline {
 public:
  // Starts up to `threads` workers (fewer when the system refuses more threads; none for
  // 0, and then the walk is made on the delivering thread).
  WalkPipeline(Run& run, uint32_t threads);
  // Stops the workers; whatever was not told by then is dropped.
  ~WalkPipeline();
  WalkPipeline(const WalkPipeline&) = delete;
  WalkPipeline& operator=(const WalkPipeline&) = delete;

  // Gives the walk up: workers stop after their current job, a waiting producer returns
  // and adds nothing more.
  void stop();
  // How many workers run.
  size_t workers() const { return workers_.size(); }

  // A producer on the delivering thread: adds the next job of the walk. With no workers it
  // is run and told at once; otherwise jobs are told first while the window is full, and
  // those that are done after it was added.
  void add(std::unique_ptr<WalkJob> job);
  // A producer on a thread of its own (workers only): waits while the window is full.
  void addFromProducer(std::unique_ptr<WalkJob> job);
  // No more jobs come.
  void endWalk();
  // Delivering side: tells every job, waiting for them, until the walk has ended and all
  // were told.
  void deliverAll();

 private:
  struct Entry;
  class Turn;
  enum class Step : uint8_t { Begin, Sub, End };

  bool inlineWalk() const { return workers_.empty(); }
  // Runs a job on this thread; settles its draw if the job did not.
  void runEntry(Entry& entry, bool onDeliveringThread);
  // The parts of telling an entry; `tell` false: the walk was interrupted, it is passed
  // over; `done`: its run has returned. Rethrows a job's exception where it would have
  // been told.
  void tellBegin(Entry& entry, bool tell, bool done);
  void tellWhole(Entry& entry, bool tell);
  void tellEnd(Entry& entry, bool tell);
  void tellCounted(Entry& entry);
  // Delivering side with workers: one step of telling; waits for it when `wait`. False
  // when there was none to take (not done yet, or none left).
  bool deliverOne(bool wait);
  // The next step at the front, or none (under the lock).
  bool frontStep(Step* step, Entry** entry);
  // Adds a sub-job of `parent` (see WalkTurn::addSubJob).
  bool addSub(Entry& parent, std::unique_ptr<WalkJob> job);
  // Takes the earliest queued job for this thread to run (under the lock); null if none.
  Entry* claim();
  void finished(Entry& entry);              // under the lock
  void push(std::unique_ptr<WalkJob> job);  // under the lock, room made
  void work();

  Run& run_;
  size_t window_;
  DrawTurns draws_;
  std::mutex mutex_;
  std::condition_variable work_;   // workers: a job was queued, or stop
  std::condition_variable ready_;  // delivering thread: a job is done or begun, or the end
  std::condition_variable room_;   // producers: a job was told
  std::deque<std::unique_ptr<Entry>> top_;  // jobs of the walk not yet told, in walk order
  std::deque<Entry*> queued_;               // jobs waiting for a worker, in walk order
  // Sub-jobs waiting for a worker, by (parent's walk position, place among its sub-jobs):
  // they come before every queued job in walk order.
  std::map<std::pair<uint64_t, uint64_t>, Entry*> queuedSubs_;
  size_t live_ = 0;    // jobs and sub-jobs held (the window)
  uint64_t tail_ = 0;  // next walk position
  bool ended_ = false;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};
