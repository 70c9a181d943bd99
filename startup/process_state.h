// The process-wide state of one run, gathered so that a run can start from a clean
// slate: in the real process once, in tests as often as they like.
#pragma once

// Whether the run failed in a way the exit status must show: its own input could not
// be opened or searched, or a report or data file could not be written completely.
// Databases that fail to open or scan do not make a run fail.
struct RunOutcome {
  bool failed = false;
};
extern RunOutcome gRunOutcome;

void markRunFailed();

// Resets every subsystem's state: options, files, records, catalogues, listing,
// analyzer, sampling generator, outcome.
void ResetProcessState();
