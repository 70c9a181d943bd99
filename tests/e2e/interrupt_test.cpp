// Interrupted runs end to end: SIGINT or SIGTERM lands while velkest waits for the next
// line of a named pipe (the -i list of a scan, the indirect file of a merge), after a
// first database or data file was read whole. The run stops before the next one, says
// on standard error that it was interrupted, ends its report with a line saying it is
// incomplete (no summary), leaves the data file without its FOOTR record, and exits
// with 128 + the signal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/e2e_server.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

constexpr char kIncompleteLine[] = "\nIncomplete report: the run was interrupted.\n";

// velkest started in `cwd` with the given data directory, its console and messages in
// files of `cwd`; the test feeds its pipe and signals it.
class Started {
 public:
  Started(const std::string& cwd, const std::string& dataDir, std::vector<std::string> args)
      : cwd_(cwd) {
    pid_ = fork();
    if (pid_ == 0) {
      if (chdir(cwd.c_str()) != 0) _exit(127);
      int out = open("console.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
      int err = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(out, 1);
      dup2(err, 2);
      setenv("ZDX_DATA_DIR", dataDir.c_str(), 1);
      setenv("ZDX_LOG", "server.log", 1);
      std::vector<char*> argv{const_cast<char*>(VELKEST_BIN)};
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(VELKEST_BIN, argv.data());
      _exit(127);
    }
  }
  ~Started() {
    if (pid_ > 0 && !waited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  void signal(int number) const { kill(pid_, number); }
  // The exit status (128 + signal when a signal killed it); -1 after 30 s.
  int wait() {
    for (int tick = 0; tick < 3000; ++tick) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        waited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }

 private:
  std::string cwd_;
  pid_t pid_ = -1;
  bool waited_ = false;
};

// Waits until the file holds `text` (the report is flushed after each database).
bool waitFor(const TempDir& dir, const std::string& file, const std::string& text) {
  for (int tick = 0; tick < 3000; ++tick) {
    if (dir.read(file).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

std::string dataFileIn(const TempDir& dir) {
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    std::string name = entry.path().filename().string();
    if (name.rfind("VELKEST_", 0) == 0) return dir.read(name);
  }
  return "";
}

class Interrupt : public ServerTest {
 protected:
  // Opens the named pipe for writing: returns once velkest opened it to read.
  int openPipe(const std::string& name) {
    int fd = open(work.file(name).c_str(), O_WRONLY);
    EXPECT_GE(fd, 0);
    return fd;
  }
  static void feed(int fd, const std::string& text) {
    ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
};

TEST_F(Interrupt, ScanStopsBetweenDatabasesAndMarksReportAndDataFile) {
  MakeTestServer(data);
  ASSERT_EQ(mkfifo(work.file("list.txt").c_str(), 0600), 0);
  Started velkest(work.path().string(), data.path().string(),
                  {"-i", "list.txt", "-c", "-o", "report.txt"});
  int list = openPipe("list.txt");
  feed(list, "a.zdx\n");
  ASSERT_TRUE(waitFor(work, "report.txt", "a.zdx")) << work.read("report.txt");
  velkest.signal(SIGINT);
  feed(list, "mail/b.zdx\n");  // read after the signal: never scanned
  close(list);

  EXPECT_EQ(velkest.wait(), 128 + SIGINT);
  std::string report = work.read("report.txt");
  EXPECT_EQ(report.find("b.zdx"), std::string::npos) << report;
  EXPECT_EQ(report.find("Summary:"), std::string::npos) << report;
  ASSERT_GE(report.size(), sizeof kIncompleteLine - 1);
  EXPECT_EQ(report.substr(report.size() - (sizeof kIncompleteLine - 1)), kIncompleteLine);
  EXPECT_NE(work.read("stderr.txt").find("velkest: interrupted by SIGINT"), std::string::npos)
      << work.read("stderr.txt");

  std::string records = dataFileIn(work);
  EXPECT_NE(records.find("DBASE*a.zdx*"), std::string::npos) << records;
  EXPECT_NE(records.find("ATTMT*"), std::string::npos) << records;
  EXPECT_EQ(records.find("b.zdx"), std::string::npos) << records;
  EXPECT_EQ(records.find("FOOTR"), std::string::npos) << records;
}

TEST_F(Interrupt, MergeStopsBetweenDataFilesAndTheCutFileSaysSo) {
  MakeTestServer(data);
  // Two data files of the server, written by complete scans.
  for (const char* name : {"one.csv", "two.csv"}) {
    RunResult r = run({"-c", "-o", "scan.txt"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string records;
    for (const auto& entry : fs::directory_iterator(work.path())) {
      std::string file = entry.path().filename().string();
      if (file.rfind("VELKEST_", 0) == 0) {
        records = work.read(file);
        fs::remove(entry.path());
      }
    }
    ASSERT_NE(records.find("FOOTR*0\n"), std::string::npos);
    work.write(name, records);
  }
  ASSERT_EQ(mkfifo(work.file("files.ind").c_str(), 0600), 0);
  Started velkest(work.path().string(), data.path().string(),
                  {"-a", "files.ind", "-o", "merged.txt"});
  int list = openPipe("files.ind");
  feed(list, "one.csv\n");
  ASSERT_TRUE(waitFor(work, "merged.txt", "b.zdx")) << work.read("merged.txt");
  velkest.signal(SIGTERM);
  feed(list, "two.csv\n");
  close(list);

  EXPECT_EQ(velkest.wait(), 128 + SIGTERM);
  std::string report = work.read("merged.txt");
  EXPECT_EQ(report.find("Summary:"), std::string::npos) << report;
  ASSERT_GE(report.size(), sizeof kIncompleteLine - 1);
  EXPECT_EQ(report.substr(report.size() - (sizeof kIncompleteLine - 1)), kIncompleteLine);
  EXPECT_NE(work.read("stderr.txt").find("velkest: interrupted by SIGTERM"), std::string::npos);
}

TEST_F(Interrupt, AnUninterruptedRunHasNoIncompleteLine) {
  MakeTestServer(data);
  RunResult r = run({"-o", "report.txt"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(work.read("report.txt").find("Incomplete report"), std::string::npos);
}

}  // namespace
