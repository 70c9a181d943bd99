// The run's files: where the report goes (outputFile or the console), the attachment
// data file, and the inputs named on the command line. Each is open or absent
// (nullptr). Process-wide, owned by the driver, reset between in-process runs.
#pragma once

#include <cstdio>

struct RunFiles {
  FILE* outputFile = nullptr;     // -o
  FILE* dataFile = nullptr;       // -c
  FILE* analyzerInput = nullptr;  // -a
  FILE* listFile = nullptr;       // -i
  FILE* entryFile = nullptr;      // one file of an indirect file
  char outputPath[128] = {};
  char dataFilePath[128] = {};
  char analyzerPath[128] = {};
  char listPath[128] = {};
  char entryPath[128] = {};
  bool outputFileOpened = false;  // an output file was opened during option parsing
};

extern RunFiles gRunFiles;

// The console: standard output unless a test redirects it. Lines that always go to the
// console (progress, file-open failures, the banner part shown with -o) go here.
extern FILE* gConsole;

// Forgets every file (does not close them) and points the console at stdout.
void resetRunFiles();
