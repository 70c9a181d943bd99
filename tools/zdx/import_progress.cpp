// The progress line and problem lines of zdx import (see import_progress.h).
#include "tools/zdx/import_progress.h"

#include <time.h>

#include <cstdio>

#include "tools/zdx/text_format.h"

namespace {

// Updates that arrive sooner than this after the last draw are dropped, not queued.
constexpr int64_t kRedrawMs = 250;

}  // namespace

ImportProgress::ImportProgress(bool show) : show_(show), startMs_(NowMs()) {}

// Wipes a drawn line, so later output on standard error does not continue after it.
ImportProgress::~ImportProgress() { Clear(); }

// The monotonic clock means changes to the wall clock cannot make the elapsed time jump or go
// negative.
int64_t ImportProgress::NowMs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void ImportProgress::Progress(const ImportCounts& counts) {
  if (!show_) return;
  int64_t now = NowMs();
  if (now - lastDrawMs_ < kRedrawMs) return;
  lastDrawMs_ = now;
  Draw(counts, now);
}

void ImportProgress::Draw(const ImportCounts& counts, int64_t now) {
  int64_t elapsedMs = now - startMs_;
  // The rate is the average over the whole run, not the last interval: 10,485,760 bytes in 4,000
  // ms gives 2,621,440 bytes a second.
  uint64_t rate =
      elapsedMs > 0 ? counts.bytesRead * 1000 / static_cast<uint64_t>(elapsedMs) : 0;
  int64_t seconds = elapsedMs / 1000;
  char text[256];
  int length = std::snprintf(
      text, sizeof text,
      "zdx import: %llu mailboxes, %llu messages, %llu attachments, %s read, %s/s, %lld:%02lld",
      static_cast<unsigned long long>(counts.mailboxes),
      static_cast<unsigned long long>(counts.messages),
      static_cast<unsigned long long>(counts.attachments), HumanSize(counts.bytesRead).c_str(),
      HumanSize(rate).c_str(), static_cast<long long>(seconds / 60),
      static_cast<long long>(seconds % 60));
  if (length < 0) return;
  // snprintf returns the untruncated length, so the width is capped at the 255 characters actually
  // printed.
  size_t width =
      static_cast<size_t>(length) < sizeof text ? static_cast<size_t>(length) : sizeof text - 1;
  // Blanks over what is left of a longer earlier line.
  std::fprintf(stderr, "\r%s%*s", text,
               static_cast<int>(drawnWidth_ > width ? drawnWidth_ - width : 0), "");
  std::fflush(stderr);
  drawnWidth_ = width;
}

void ImportProgress::Problem(const std::string& line) {
  // The progress line is wiped first so that the problem gets a line of its own; a later Progress
  // call draws the line again.
  Clear();
  std::fprintf(stderr, "zdx import: %s\n", PrintableName(line).c_str());
}

// Notes are shown exactly like problems.
void ImportProgress::Note(const std::string& line) { Problem(line); }

void ImportProgress::Clear() {
  if (drawnWidth_ == 0) return;
  // Blanks the line and returns the cursor to column 0; drawnWidth_ then drops to 0, so a second
  // Clear prints nothing.
  std::fprintf(stderr, "\r%*s\r", static_cast<int>(drawnWidth_), "");
  std::fflush(stderr);
  drawnWidth_ = 0;
}
