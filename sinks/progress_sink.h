// ProgressSink: the progress line of a walk over databases, driven by what the sources
// tell the sinks (databases done, attachments counted, how many databases to expect),
// so that no source touches the line itself.
#pragma once

#include <cstdint>
#include <limits>

#include "output/progress.h"
#include "run/sink.h"

class ProgressSink final : public Sink {
 public:
  explicit ProgressSink(Progress& progress) : progress_(progress) {}

  void databasesExpected(uint64_t count) override {
    constexpr uint64_t kMost = std::numeric_limits<uint32_t>::max();
    progress_.databasesTotal(static_cast<uint32_t>(count < kMost ? count : kMost));
  }
  void attachmentsCounted(uint32_t count) override { progress_.attachmentsCounted(count); }
  // A database is done when it was told whole: ended, aborted, or failed to open.
  void endDatabase(uint16_t) override { progress_.databaseDone(); }
  void abortDatabase(uint16_t) override { progress_.databaseDone(); }
  void databaseFailed(const char*, uint16_t) override { progress_.databaseDone(); }

  bool takesAttachments() const override { return false; }
  // Counting and reading ahead are worth it only while the line is drawn.
  bool takesProgress() const override { return progress_.active(); }

 private:
  Progress& progress_;
};
