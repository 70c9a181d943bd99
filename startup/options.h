// Option parsing: the command line into the run's settings and files, opening the files
// as they are met (-o, -c, -a, -i), exactly once per run.
#pragma once

#include <cstdint>

#include "common/limits.h"
#include "run/run.h"
#include "startup/option_notes.h"

enum class Parse { Continue, NormalEnd, EarlyEnd };

// What the command line gave besides settings and files.
struct ParsedInput {
  char path[TEXT_CAPACITY + 1] = {};  // the positional path (the last one)
  bool pathTooLong = false;
  bool usage = false;    // -h or an unknown option: the usage text was asked for
  bool version = false;  // --version: the version was asked for
  OptionNotes notes;     // what was taken or ignored, for standard error
  uint32_t status = 0;   // the status of the last path construction
};

Parse parseOptions(Run& run, int argc, char** argv, ParsedInput& input);
