// The run's files: the report file, the attachment data file and the inputs named on the
// command line. Each is open or absent (nullptr); the driver opens them while parsing
// the options and closes them at the end of the run.
#pragma once

#include <cstdio>

#include "common/limits.h"

struct RunFiles {
  FILE* outputFile = nullptr;     // -o
  FILE* dataFile = nullptr;       // -c
  FILE* analyzerInput = nullptr;  // -a
  FILE* listFile = nullptr;       // -i
  char outputPath[FILE_NAME_CAPACITY] = {};
  char dataFilePath[FILE_NAME_CAPACITY] = {};
  char analyzerPath[FILE_NAME_CAPACITY] = {};
  char listPath[FILE_NAME_CAPACITY] = {};
  bool outputFileOpened = false;  // an output file was opened during option parsing
};
