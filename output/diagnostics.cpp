// Diagnostics: a run's standard-error lines, clear of the progress line.
#include "output/diagnostics.h"

#include <cstdarg>
#include <cstdio>

void Diagnostics::say(const char* line) {
  if (progress_ != nullptr) progress_->clear();
  std::fputs(line, stderr);
  std::fputc('\n', stderr);
}

void Diagnostics::sayf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  // The first vsnprintf uses up args to measure the line, so the copy feeds the second pass that
  // writes it.
  va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string line(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  // size()+1 leaves room for the terminator vsnprintf writes at data()[size()]; a negative length
  // (format error) leaves the line empty, and it is still said.
  if (length > 0) std::vsnprintf(line.data(), line.size() + 1, format, again);
  va_end(again);
  say(line);
}

void Diagnostics::hold(Held kind, std::string line) {
  held_[static_cast<size_t>(kind)].push_back(std::move(line));
}

void Diagnostics::sayHeld() {
  // held_ is indexed by Held, so Figures lines are always said before Outcome lines, whatever
  // order hold was called in.
  for (std::vector<std::string>& lines : held_) {
    for (const std::string& line : lines) say(line);
    lines.clear();
  }
}
