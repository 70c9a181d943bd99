// Progress of a long run, shown on standard error as one line redrawn in place: the
// databases done and attachments counted (scanning), or the records read and how far
// into the data file (analysing), with the rate and the elapsed time. When the number of
// databases is known beforehand, the line says "N of M" and about how long is left.
//
// It is drawn only when standard error is a terminal and the report does not go to
// that same terminal, so it never reaches the report, a pipe, a log or a CI console.
// The line is cleared before the program prints anything else to the console and at
// the end of the run. The counting hooks cost one test of a flag while it is off.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

class Progress {
 public:
  // Decides, once the run's files are open, whether this run shows progress: console is
  // where console text goes, reportToFile whether the report goes to a file.
  void start(FILE* console, bool reportToFile);
  // What the walk's items are called on the line ("databases" unless told otherwise: a
  // mail store's are "mailboxes"). A string that outlives the progress.
  void setNoun(const char* noun) { noun_ = noun; }
  // Clears the line for good (end of the run).
  void end();
  // Clears a drawn line so that console text can follow; the next update redraws it.
  void clear();

  // True when this run draws the line: only then is it worth counting the databases.
  bool active() const { return active_; }
  // The number of databases the run will go through, counted before it starts.
  void databasesTotal(uint32_t total) { databasesTotal_ = total; }
  void databaseDone();
  // The data file the analyzer reads from now on (its size is shown with the position);
  // nullptr once it is read, before it is closed.
  void dataFile(FILE* file);

  void attachmentsCounted(uint32_t count) {
    if (active_ && (attachments_ += count) >= nextCheck_) tick();
  }
  void recordRead() {
    if (active_ && ++records_ >= nextCheck_) tick();
  }

 private:
  using Clock = std::chrono::steady_clock;
  // Slow path of the counting hooks: redraws when enough time has passed.
  void tick();
  void draw(Clock::time_point now);
  std::string text(double seconds) const;
  uint32_t currentCount() const { return analysing_ ? records_ : attachments_; }

  bool active_ = false;  // drawing was decided on for this run
  const char* noun_ = "databases";
  uint32_t databases_ = 0;       // databases done (scanned, passed over or failed)
  uint32_t databasesTotal_ = 0;  // databases of the run, 0 when not known
  uint32_t attachments_ = 0;     // attachments counted
  uint32_t records_ = 0;         // data-file records read
  uint32_t nextCheck_ = 0;       // count at which the clock is looked at again
  Clock::time_point start_{};
  Clock::time_point lastDraw_{};
  bool drawnOnce_ = false;
  size_t shownWidth_ = 0;     // characters of the line now on the terminal (0: none)
  bool analysing_ = false;    // a data file was read: records, not databases
  FILE* dataFile_ = nullptr;  // the data file being read now, if any
  long long dataFileBytes_ = -1;
};
