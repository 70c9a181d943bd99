// The progress line, run under a pseudo-terminal: it shows on a terminal's standard
// error only when the report goes elsewhere, is cleared before console text and at the
// end, and never changes a byte of the report or of what a terminal is left showing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/run_binary.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr char kTerminal[] = "";  // a stream left on the pseudo-terminal

struct TerminalRun {
  int exitCode = -1;
  std::string terminal;  // every byte the program wrote to the terminal
};

// Runs velkest in dir with its standard output and error on a new pseudo-terminal in
// raw mode (no line-end translation), or in the files named.
TerminalRun RunOnTerminal(const std::string& dir, const std::vector<std::string>& args,
                          const std::string& stdoutFile, const std::string& stderrFile) {
  TerminalRun run;
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return run;
  std::string slaveName = ptsname(master);
  int slave = open(slaveName.c_str(), O_RDWR | O_NOCTTY);
  termios mode{};
  tcgetattr(slave, &mode);
  cfmakeraw(&mode);
  tcsetattr(slave, TCSANOW, &mode);
  winsize size{};
  size.ws_col = 132;
  size.ws_row = 40;
  ioctl(slave, TIOCSWINSZ, &size);

  std::vector<std::string> envStrings = {"ZDX_DATA_DIR=" + dir + "/server",
                                         "ZDX_LOG=" + dir + "/server.log"};
  for (const char* keep : {"PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TMPDIR"}) {
    if (const char* v = std::getenv(keep)) envStrings.push_back(std::string(keep) + "=" + v);
  }
  std::vector<std::string> argStrings{VELKEST_BIN};
  argStrings.insert(argStrings.end(), args.begin(), args.end());

  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    int terminal = open(slaveName.c_str(), O_RDWR);  // the controlling terminal
    auto place = [&](const std::string& file, int fd) {
      int target = terminal;
      if (file != kTerminal) target = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(target, fd);
    };
    place(stdoutFile, 1);
    place(stderrFile, 2);
    if (chdir(dir.c_str()) != 0) _exit(125);
    std::vector<char*> envp, argv;
    for (auto& s : envStrings) envp.push_back(s.data());
    envp.push_back(nullptr);
    for (auto& s : argStrings) argv.push_back(s.data());
    argv.push_back(nullptr);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  close(slave);
  // Read until the program has closed the terminal (read fails with EIO), at most 2 min.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  char buffer[4096];
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd ready{master, POLLIN, 0};
    if (poll(&ready, 1, 1000) <= 0) continue;
    ssize_t got = read(master, buffer, sizeof buffer);
    if (got <= 0) break;
    run.terminal.append(buffer, static_cast<size_t>(got));
  }
  if (std::chrono::steady_clock::now() >= deadline) kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

// What a terminal is left showing after the bytes: a carriage return moves back to
// the start of the line, later characters overwrite earlier ones. Trailing blanks of
// each line are dropped; the last, unfinished line is kept.
std::vector<std::string> Screen(const std::string& bytes) {
  std::vector<std::string> lines;
  std::string line;
  size_t column = 0;
  auto finish = [&] {
    line.erase(line.find_last_not_of(' ') + 1);
    lines.push_back(line);
    line.clear();
    column = 0;
  };
  for (char c : bytes) {
    if (c == '\r') {
      column = 0;
    } else if (c == '\n') {
      finish();
    } else {
      if (column < line.size()) {
        line[column] = c;
      } else {
        line.push_back(c);
      }
      ++column;
    }
  }
  finish();
  return lines;
}

class Progress : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = std::make_unique<TempDir>();
    RunSpec gen;
    gen.args = {
        "gen", dir_->file("server"), "--databases", "5", "--attachments", "80", "--seed", "3"};
    ASSERT_EQ(RunZdx(gen).exitCode, 0);
  }
  static void TearDownTestSuite() { dir_.reset(); }

  // The same command line without any terminal: standard output and error in files.
  static RunResult RunPlain(const std::vector<std::string>& args) {
    RunSpec spec;
    spec.args = args;
    spec.cwd = dir_->path().string();
    spec.env = {{"ZDX_DATA_DIR", dir_->file("server")}, {"ZDX_LOG", dir_->file("server.log")}};
    return RunVelkest(spec);
  }
  static TerminalRun RunTty(const std::vector<std::string>& args,
                            const std::string& stdoutFile = kTerminal,
                            const std::string& stderrFile = kTerminal) {
    return RunOnTerminal(dir_->path().string(), args, stdoutFile, stderrFile);
  }
  static std::string Read(const std::string& name) { return dir_->read(name); }

  static std::unique_ptr<TempDir> dir_;
};

std::unique_ptr<TempDir> Progress::dir_;

TEST_F(Progress, ScanToOutputFileShowsProgressAndChangesNothingElse) {
  RunResult plain = RunPlain({"-o", "report.txt"});
  std::string plainReport = Read("report.txt");
  TerminalRun tty = RunTty({"-o", "report.txt"});
  ASSERT_EQ(plain.exitCode, 0);
  ASSERT_EQ(tty.exitCode, 0);
  EXPECT_NE(tty.terminal.find("databases done, "), std::string::npos) << tty.terminal;
  // The databases were counted first: the line says how many of them.
  EXPECT_NE(tty.terminal.find(" of 5 databases done, "), std::string::npos) << tty.terminal;
  EXPECT_NE(tty.terminal.find(" attachments counted, "), std::string::npos);
  EXPECT_NE(tty.terminal.find(" attachments/s, 0:"), std::string::npos);
  EXPECT_EQ(plain.err, "");
  EXPECT_EQ(Read("report.txt"), plainReport);
  // Cleared before every console line and at the end: the screen holds exactly the
  // console text of the run without a terminal.
  EXPECT_EQ(Screen(tty.terminal), Screen(plain.out));
}

TEST_F(Progress, RedirectedReportShowsProgressOnTheTerminalOnly) {
  RunResult plain = RunPlain({});
  TerminalRun tty = RunTty({}, dir_->file("stdout.txt"));
  ASSERT_EQ(tty.exitCode, 0);
  EXPECT_NE(tty.terminal.find("databases done, "), std::string::npos) << tty.terminal;
  EXPECT_EQ(Read("stdout.txt"), plain.out);
  for (const std::string& line : Screen(tty.terminal)) EXPECT_EQ(line, "");
}

// A list long enough for several redraws (each database is listed 600 times): the line
// counts the list's databases first and, once some are done, says about how long is left.
TEST_F(Progress, ListRunShowsHowManyOfTheListAndTheTimeLeft) {
  std::string once;
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(dir_->file("server"))) {
    if (entry.path().extension() == ".zdx")
      once += std::filesystem::relative(entry.path(), dir_->file("server")).string() + "\n";
  }
  std::string list;
  for (int i = 0; i < 600; ++i) list += once;
  dir_->write("long-list.txt", list + "\nnot.zdx\n");
  RunResult plain = RunPlain({"-i", "long-list.txt", "-Z", "-o", "list-report.txt"});
  std::string plainReport = Read("list-report.txt");
  TerminalRun tty = RunTty({"-i", "long-list.txt", "-Z", "-o", "list-report.txt"});
  ASSERT_EQ(tty.exitCode, 0);
  EXPECT_NE(tty.terminal.find(" of 3000 databases done, "), std::string::npos) << tty.terminal;
  EXPECT_NE(tty.terminal.find(" left"), std::string::npos) << tty.terminal;
  EXPECT_EQ(Read("list-report.txt"), plainReport);
  EXPECT_EQ(Screen(tty.terminal), Screen(plain.out));
}

TEST_F(Progress, NoProgressWhereTheReportOrItsErrorsCouldHoldIt) {
  // The report on the terminal itself: the terminal gets exactly the plain output.
  RunResult plain = RunPlain({"-v"});
  TerminalRun onTerminal = RunTty({"-v"});
  ASSERT_EQ(onTerminal.exitCode, 0);
  EXPECT_EQ(onTerminal.terminal, plain.out);

  // Standard error not a terminal (a log, a CI console): nothing there.
  TerminalRun errToFile = RunTty({"-o", "report.txt"}, kTerminal, dir_->file("stderr.txt"));
  ASSERT_EQ(errToFile.exitCode, 0);
  EXPECT_EQ(Read("stderr.txt"), "");
  EXPECT_EQ(errToFile.terminal, RunPlain({"-o", "report.txt"}).out);
}

TEST_F(Progress, AnalyzerShowsRecordsAndHowFarIntoTheFile) {
  ASSERT_EQ(RunPlain({"-c", "-o", "scan.txt"}).exitCode, 0);
  std::string dataFile;
  for (const auto& entry : std::filesystem::directory_iterator(dir_->path())) {
    if (entry.path().extension() == ".csv") dataFile = entry.path().filename().string();
  }
  ASSERT_NE(dataFile, "");
  RunResult plain = RunPlain({"-a", dataFile, "-o", "report.txt"});
  std::string plainReport = Read("report.txt");
  TerminalRun tty = RunTty({"-a", dataFile, "-o", "report.txt"});
  ASSERT_EQ(tty.exitCode, 0);
  EXPECT_NE(tty.terminal.find(" records read, "), std::string::npos) << tty.terminal;
  EXPECT_NE(tty.terminal.find(" KB of "), std::string::npos);
  EXPECT_NE(tty.terminal.find(" records/s, 0:"), std::string::npos);
  EXPECT_EQ(Read("report.txt"), plainReport);
  EXPECT_EQ(Screen(tty.terminal), Screen(plain.out));
}

}  // namespace
