// WalkJob: one piece of a source's walk (a database; a mailbox; a part of a large one),
// as the walk engine (scan/walk_pipeline.h) runs it. A job is run once, on a worker thread
// or on the delivering thread when there are no workers, and touches no sink while it
// runs; it is then told, on the delivering thread, in walk order. The engine knows
// nothing of what a job reads: a new source is a new job type and a producer of jobs.
#pragma once

#include <cstdint>
#include <memory>

#include "run/run.h"

class WalkJob;

// What a running job may ask of the walk besides the run's settings.
class WalkTurn {
 public:
  virtual ~WalkTurn() = default;

  virtual const RunSettings& settings() const = 0;
  // The -p draw, made in walk order: `draws` says whether this job takes part in the draw
  // (it opened and is to be counted); the result says whether it is examined. A job calls
  // it at most once; one that never calls it is taken as not drawing. Sub-jobs belong to
  // their parent's draw: for them the result is `draws`.
  virtual bool draw(bool draws) = 0;
  // Whether the job should give up what it is doing when the run is interrupted. On a
  // worker an interrupted walk tells nothing more, so the rest of the work is wasted;
  // run on the delivering thread, the job in hand is finished and told.
  virtual bool cutOnInterrupt() const = 0;
  // Attachments counted so far, for the progress line, before the job is told.
  virtual void counted(uint32_t attachments) = 0;
  // Splits the job: `sub` runs (on any worker) and is told after this job's tell and
  // before its tellEnd, in the order added. May wait for room in the walk's window. Once
  // a job added a sub-job, its tell may run while it is still running: what tell reads
  // must be settled before the first add. Sub-jobs do not split further. False when the
  // walk is being given up: the sub-job is dropped and the job should return.
  virtual bool addSubJob(std::unique_ptr<WalkJob> sub) = 0;
};

class WalkJob {
 public:
  virtual ~WalkJob() = default;

  // Worker side: does the job's reading. Touches no sink; may throw (memory ran out), in
  // which case the exception is thrown again where the job is told.
  virtual void run(WalkTurn& turn) = 0;
  // Delivering side: tells the sinks what the run came to; for a job that split, its
  // beginning (its sub-jobs are told after it).
  virtual void tell(Run& run) = 0;
  // Delivering side, after the sub-jobs were told: the end of a job that split.
  virtual void tellEnd(Run& /*run*/) {}
  // Whether the job is told even once the run is interrupted (a path refused before the
  // interrupt, which a serial walk would have told at once).
  virtual bool toldIfInterrupted() const { return false; }
};
