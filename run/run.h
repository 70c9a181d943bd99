// Run: everything one run of the estimator holds, built by the driver and passed down.
// Nothing of a run lives outside it (the runtime layer's own state aside), so runs can
// follow one another in one process, and tests and fuzz targets build a fresh one.
#pragma once

#include "output/diagnostics.h"
#include "output/progress.h"
#include "output/report_output.h"
#include "run/run_files.h"
#include "run/run_settings.h"
#include "run/sink.h"

class RunWideLookups;

struct Run {
  RunSettings settings;  // read-only once the options are parsed
  RunFiles files;
  ReportOutput out;
  Progress progress;
  Diagnostics diagnostics{&progress};  // every line the run says on standard error
  SinkList sinks;                      // where the sources send what they find
  // The run-wide duplicate lookups, for sources that make them ahead or hint the memory
  // system before them; null when nothing looks for run-wide duplicates.
  RunWideLookups* lookups = nullptr;
  bool failed = false;
  // Some of the input could not be read (mail of a mail store): the figures are for the
  // rest, and the exit status says so (3) unless the run failed.
  bool incomplete = false;  // the exit status must say the run failed (input or output lost)
  int interruptedBy = 0;
  bool finished = false;  // the report and the data file are closed: the run is told  // the
                          // signal that ended the sources early, 0 when none did
};
