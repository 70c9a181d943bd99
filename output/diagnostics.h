// Diagnostics: the one door through which a run's lines reach standard error. Whatever
// says something there (the driver, a sink) says it through the run's Diagnostics, which
// clears the progress line first, so the lines never mix with it.
//
// Lines are said now (say), or held until the run has ended (hold) and then said by
// sayHeld in the order of their kinds below, whichever sink held them first: what the
// figures could not write, then what the run lost or missed.
#pragma once

#include <string>
#include <vector>

#include "output/progress.h"

class Diagnostics {
 public:
  // The kinds of held lines, in the order sayHeld says them.
  enum class Held { Figures, Outcome, Count };

  // progress: the run's progress line, cleared before each line (may be null).
  explicit Diagnostics(Progress* progress) : progress_(progress) {}
  // Bound to one run's progress line: not copied along with it.
  Diagnostics(const Diagnostics&) = delete;
  Diagnostics& operator=(const Diagnostics&) = delete;

  // Says one line now (a newline is added). The C-string form allocates nothing, so it
  // serves when memory has run out.
  void say(const char* line);
  void say(const std::string& line) { say(line.c_str()); }
  // The same from a printf format (the line's text without its newline).
  void sayf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Keeps a line for sayHeld.
  void hold(Held kind, std::string line);
  // Says the held lines, kind by kind, and forgets them.
  void sayHeld();
  // Whether any line of this kind is held.
  bool holds(Held kind) const { return !held_[static_cast<size_t>(kind)].empty(); }

 private:
  Progress* progress_;
  std::vector<std::string> held_[static_cast<size_t>(Held::Count)];
};
