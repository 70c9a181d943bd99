// Runs a built program (velkest or zdx) as a child process and captures what it
// printed, so end-to-end tests compare whole outputs of the real binary.
#pragma once

#include <map>
#include <string>
#include <vector>

struct RunResult {
  int exitCode = -1;      // the exit status, or 128 + signal number when killed
  std::string out;        // standard output
  std::string err;        // standard error
  bool timedOut = false;  // killed after RunSpec::timeoutSeconds
};

struct RunSpec {
  std::vector<std::string> args;           // without the program name
  std::map<std::string, std::string> env;  // set on top of a clean environment
  std::string cwd;                         // working directory ("" = unchanged)
  std::string stdinText;                   // fed to standard input
  bool closeStdout = false;                // start with standard output closed
  bool unprivileged = false;  // when root: run as user nobody, so permissions apply
  bool brokenPipe = false;    // standard output a pipe nobody reads (`| head -1`)
  int timeoutSeconds = 0;     // > 0: kill the program (SIGKILL) when it runs longer
};

RunResult RunProgram(const std::string& program, const RunSpec& spec);
inline RunResult RunVelkest(const RunSpec& spec) { return RunProgram(VELKEST_BIN, spec); }
inline RunResult RunZdx(const RunSpec& spec) { return RunProgram(ZDX_BIN, spec); }
