// DrawTurns: the sampling draws (-p) of a walk, made in walk order although workers may
// open the databases side by side. A database draws only when it opened and its
// selection compiled, so the draw of the k-th job waits until every job before it has
// said whether it draws; the sequence of draws is then the one-thread walk's, and so is
// the sample.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "run/run_settings.h"
#include "scan/sampling.h"

class DrawTurns {
 public:
  // `window`: how many walk positions may be unsettled at once (the walk's window).
  DrawTurns(const RunSettings& settings, size_t window);

  // Whether databases draw at all (-p); without it nothing need be settled.
  bool sampling() const { return sampling_; }
  // Says whether the database at walk position `position` draws; called once for every
  // position. When it draws, waits for its turn and returns whether it is examined
  // (false when it does not draw, or after cancel()).
  bool settle(uint64_t position, bool draws);
  // Releases every waiter: the walk is being given up.
  void cancel();

 private:
  enum class Turn : uint8_t { Unsettled, Draws, Passes };
  const RunSettings& settings_;
  const bool sampling_;
  std::mutex mutex_;
  std::condition_variable turnTaken_;
  SamplingGenerator generator_;
  std::vector<Turn> turns_;     // by position % window
  std::vector<bool> examined_;  // by position % window, once the draw was made
  uint64_t next_ = 0;           // the first position whose draw is not settled
  bool cancelled_ = false;
};
