// RunInProcess: VelkestMain with its console redirected to a file.
#include "tests/faults/in_process_run.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "runtime/rt_testing.h"
#include "startup/entry.h"

namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

InProcessResult RunInProcess(const std::string& dataDir, const std::string& workDir,
                             const std::vector<std::string>& args,
                             const std::function<void(bool starting)>& around) {
  setenv("ZDX_DATA_DIR", dataDir.c_str(), 1);
  setenv("ZDX_LOG", "/dev/null", 1);
  // The injectors arm the thread that runs the program; one thread does all its work, so
  // every allocation and read of a run is under them, in the same order every run.
  setenv("VELKEST_THREADS", "1", 1);
  const std::string reportPath = workDir + "/report.txt";
  const std::string consolePath = workDir + "/console.txt";
  const std::string errorsPath = workDir + "/errors.txt";
  std::remove(reportPath.c_str());
  std::vector<std::string> words{"velkest", "-o", reportPath};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  InProcessResult result;
  std::fflush(stdout);
  std::fflush(stderr);
  int savedOut = dup(STDOUT_FILENO);
  int savedErr = dup(STDERR_FILENO);
  int console = open(consolePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  int errors = open(errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (savedOut < 0 || savedErr < 0 || console < 0 || errors < 0) return result;
  dup2(console, STDOUT_FILENO);
  dup2(errors, STDERR_FILENO);
  close(console);
  close(errors);
  RtResetState();
  if (around) around(true);
  result.status = VelkestMain(static_cast<int>(words.size()), argv.data());
  if (around) around(false);
  RtResetState();  // a run stopped for want of memory leaves the runtime up
  std::fflush(stdout);
  std::fflush(stderr);
  dup2(savedOut, STDOUT_FILENO);
  dup2(savedErr, STDERR_FILENO);
  close(savedOut);
  close(savedErr);
  result.report = Slurp(reportPath);
  result.console = Slurp(consolePath);
  result.errors = Slurp(errorsPath);
  return result;
}

int64_t ReportNumber(const std::string& report, const std::string& label) {
  size_t at = report.find(label);
  if (at == std::string::npos) return -1;
  return std::strtoll(report.c_str() + at + label.size(), nullptr, 10);
}
