// Runs the whole program in this process through VelkestMain, with its console
// (standard output) caught in a file, so tests can put SQLite under fault injection
// and still see everything a user would.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct InProcessResult {
  int status = -1;      // VelkestMain's result, the exit status
  std::string report;   // the -o file
  std::string console;  // what went to standard output
  std::string errors;   // what went to standard error
};

// velkest -o <workDir>/report.txt <args...>, with ZDX_DATA_DIR = dataDir. `around`, when
// given, is called right before the program starts (true) and right after it returned
// (false): a test arms its fault injection there, so that nothing else is under it.
InProcessResult RunInProcess(const std::string& dataDir, const std::string& workDir,
                             const std::vector<std::string>& args,
                             const std::function<void(bool starting)>& around = {});

// The number after `label` in a report, or -1 when there is no such line.
int64_t ReportNumber(const std::string& report, const std::string& label);
