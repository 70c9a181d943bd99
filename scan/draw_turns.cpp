// DrawTurns: the walk-order sampling draws of a walk.
#include "scan/draw_turns.h"

#include "scan/scan_database.h"

DrawTurns::DrawTurns(const RunSettings& settings, size_t window)
    : settings_(settings),
      sampling_((settings.flags & FLAG_SAMPLE) != 0),
      generator_(settings.percent),
      turns_(window, Turn::Unsettled),
      examined_(window, false) {}

bool DrawTurns::settle(uint64_t position, bool draws) {
  if (!sampling_) return draws;
  const size_t window = turns_.size();
  std::unique_lock<std::mutex> lock(mutex_);
  turns_[position % window] = draws ? Turn::Draws : Turn::Passes;
  // Draw for every settled position in order, up to the first one still open.
  bool advanced = false;
  while (turns_[next_ % window] != Turn::Unsettled) {
    const size_t at = next_ % window;
    examined_[at] = turns_[at] == Turn::Draws && drawExamine(settings_, generator_);
    turns_[at] = Turn::Unsettled;  // free for the position one window later
    ++next_;
    advanced = true;
  }
  if (advanced) turnTaken_.notify_all();
  if (!draws) return false;
  turnTaken_.wait(lock, [&] { return next_ > position || cancelled_; });
  // The slot is not reused before this position was told, which is after this returns.
  return !cancelled_ && examined_[position % window];
}

void DrawTurns::cancel() {
  std::lock_guard<std::mutex> lock(mutex_);
  cancelled_ = true;
  turnTaken_.notify_all();
}
