// Child-process runner for end-to-end tests.
#include "tests/support/run_binary.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

RunResult RunProgram(const std::string& program, const RunSpec& spec) {
  char outName[] = "/tmp/velkest-run-out-XXXXXX";
  char errName[] = "/tmp/velkest-run-err-XXXXXX";
  char inName[] = "/tmp/velkest-run-in-XXXXXX";
  int outFd = mkstemp(outName);
  int errFd = mkstemp(errName);
  int inFd = mkstemp(inName);
  RunResult result;
  if (outFd < 0 || errFd < 0 || inFd < 0) return result;
  if (!spec.stdinText.empty() &&
      write(inFd, spec.stdinText.data(), spec.stdinText.size()) < 0) {
    return result;
  }
  lseek(inFd, 0, SEEK_SET);
  // A pipe whose reading end is closed before the program starts: every write to it
  // fails (EPIPE), as after the reader of `velkest | head -1` has gone.
  int pipeFds[2] = {-1, -1};
  if (spec.brokenPipe && pipe(pipeFds) == 0) close(pipeFds[0]);

  pid_t pid = fork();
  if (pid == 0) {
    dup2(inFd, 0);
    if (spec.closeStdout) {
      close(1);
    } else if (spec.brokenPipe) {
      dup2(pipeFds[1], 1);
    } else {
      dup2(outFd, 1);
    }
    dup2(errFd, 2);
    if (spec.unprivileged && geteuid() == 0) {
      // Root reads and writes everything: tests of refused access run as nobody.
      const struct passwd* nobody = getpwnam("nobody");
      uid_t uid = nobody != nullptr ? nobody->pw_uid : 65534;
      gid_t gid = nobody != nullptr ? nobody->pw_gid : 65534;
      if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0) _exit(126);
    }
    if (!spec.cwd.empty() && chdir(spec.cwd.c_str()) != 0) _exit(125);
    // A clean environment: only what the test names, plus what the sanitizers and
    // the dynamic loader need, and the number of threads a whole suite may be run with
    // (unless the test names its own).
    std::vector<std::string> envStrings;
    for (const char* keep :
         {"PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS", "TMPDIR",
          "HOME", "TZ", "VELKEST_THREADS", "G_SLICE"}) {
      const char* v = std::getenv(keep);
      if (v != nullptr && spec.env.count(keep) == 0)
        envStrings.push_back(std::string(keep) + "=" + v);
    }
    for (const auto& [k, v] : spec.env) envStrings.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (auto& s : envStrings) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> argStrings{program};
    argStrings.insert(argStrings.end(), spec.args.begin(), spec.args.end());
    // VELKEST_TEST_WRAPPER (an absolute program and its options, split at blanks) runs
    // velkest under a checker such as valgrind: tools/memcheck.
    const char* wrapper = std::getenv("VELKEST_TEST_WRAPPER");
    if (wrapper != nullptr && *wrapper != '\0' && program == VELKEST_BIN) {
      std::istringstream words(wrapper);
      std::vector<std::string> prefix{std::istream_iterator<std::string>(words),
                                      std::istream_iterator<std::string>()};
      argStrings.insert(argStrings.begin(), prefix.begin(), prefix.end());
    }
    std::vector<char*> argv;
    for (auto& s : argStrings) argv.push_back(s.data());
    argv.push_back(nullptr);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  if (pipeFds[1] >= 0) close(pipeFds[1]);
  int status = 0;
  if (pid > 0 && spec.timeoutSeconds > 0) {
    // A hang must fail the test, not stall the suite.
    const int ticks = spec.timeoutSeconds * 100;
    int tick = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
      if (++tick > ticks) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        result.timedOut = true;
        break;
      }
      usleep(10000);
    }
  } else if (pid > 0) {
    waitpid(pid, &status, 0);
  }
  close(outFd);
  close(errFd);
  close(inFd);
  result.out = slurp(outName);
  result.err = slurp(errName);
  unlink(outName);
  unlink(errName);
  unlink(inName);
  if (pid > 0) {
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  return result;
}
