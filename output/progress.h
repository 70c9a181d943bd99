// Progress of a long run, shown on standard error as one line redrawn in place: the
// databases done and attachments counted (scanning), or the records read and how far
// into the data file (analysing), with the rate and the elapsed time.
//
// It is drawn only when standard error is a terminal and the report does not go to
// that same terminal, so it never reaches the report, a pipe, a log or a CI console.
// The line is cleared before the program prints anything else to the console and at
// the end of the run. The counting hooks cost one test of a flag while it is off.
#pragma once

#include <cstdint>
#include <cstdio>

struct ProgressState {
  bool active = false;       // drawing was decided on for this run
  uint32_t databases = 0;    // databases done (scanned, passed over or failed)
  uint32_t attachments = 0;  // attachments counted
  uint32_t records = 0;      // data-file records read
  uint32_t nextCheck = 0;    // count at which the clock is looked at again
};

extern ProgressState gProgress;

// Decides, once the run's files are open, whether this run shows progress.
void ProgressStart();
// Clears the line for good (end of the run).
void ProgressEnd();
// Clears a drawn line so that console text can follow; the next update redraws it.
void ProgressClear();

void ProgressDatabaseDone();
// The data file the analyzer reads from now on (its size is shown with the position);
// nullptr once it is read, before it is closed.
void ProgressDataFile(FILE* file);

// Slow path of the counting hooks: redraws when enough time has passed.
void progressTick();

inline void ProgressAttachmentCounted() {
  if (gProgress.active && ++gProgress.attachments >= gProgress.nextCheck) progressTick();
}
inline void ProgressRecordRead() {
  if (gProgress.active && ++gProgress.records >= gProgress.nextCheck) progressTick();
}

void resetProgress();
