// What a run says beyond its report, end to end: a data file never overwrites another
// and its header names what was scanned; input that was lost fails the run with one
// line on standard error while the report prints as before; the rule that tells an
// indirect file from a data file; and the notes for paths and directories that leave a
// user guessing. The report's bytes never change.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/e2e_server.h"
#include "tests/support/run_binary.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// The names of the VELKEST_*.csv files in dir.
std::vector<std::string> dataFiles(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    std::string name = entry.path().filename().string();
    if (name.rfind("VELKEST_", 0) == 0 && entry.path().extension() == ".csv")
      names.push_back(name);
  }
  return names;
}

std::string absoluteText(const fs::path& path) {
  return fs::absolute(path).lexically_normal().string();
}

class RunOutcomeTest : public ServerTest {
 protected:
  void SetUp() override { MakeTestServer(data); }
  // A -c run's data file, renamed to name in the working directory.
  void collect(const std::string& name) {
    ASSERT_EQ(run({"-c", "-Z"}).exitCode, 0);
    std::vector<std::string> made = dataFiles(work);
    ASSERT_EQ(made.size(), 1u);
    fs::rename(work.file(made[0]), work.file(name));
  }
};

TEST_F(RunOutcomeTest, DataFileTakesTheNextFreeNameAndNeverOverwrites) {
  // Data files of an earlier server under every name this run could take in the next
  // three minutes, as a run one second before would have left them.
  std::time_t now = std::time(nullptr);
  std::vector<std::string> earlier;
  for (std::time_t t = now - 2; t < now + 180; ++t) {
    char name[64];
    std::strftime(name, sizeof name, "VELKEST_%Y-%m-%d_%H_%M_%S.csv", std::localtime(&t));
    work.write(name, "HEADR*/srv/first*0*0*0\nFOOTR*0\n");
    earlier.push_back(name);
  }
  RunResult r = run({"-c", "-Z"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  for (const std::string& name : earlier)
    EXPECT_EQ(work.read(name), "HEADR*/srv/first*0*0*0\nFOOTR*0\n") << name;
  std::vector<std::string> made;
  for (const std::string& name : dataFiles(work)) {
    if (std::find(earlier.begin(), earlier.end(), name) == earlier.end()) made.push_back(name);
  }
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0].substr(made[0].size() - 6), "_2.csv") << made[0];
  EXPECT_NE(
      r.out.find("Writing attachment data to file, " + made[0] + ", for post processing\n"),
      std::string::npos)
      << r.out;
  // The header names the data directory the empty path stands for.
  EXPECT_EQ(work.read(made[0]).rfind("HEADR*" + absoluteText(data.path()) + "*0*0*4\n", 0), 0u)
      << work.read(made[0]).substr(0, 200);
}

TEST_F(RunOutcomeTest, HeaderNamesTheScannedPathInEveryMode) {
  work.write("list.txt", "a.zdx\n");
  struct Case {
    std::vector<std::string> args;
    std::string input;
  };
  const Case cases[] = {
      {{"-c", "-Z"}, absoluteText(data.path())},
      {{"mail", "-c", "-Z"}, "mail"},
      {{"-i", "list.txt", "-c", "-Z"}, absoluteText(work.path() / "list.txt")},
  };
  for (const Case& c : cases) {
    for (const std::string& name : dataFiles(work)) fs::remove(work.file(name));
    ASSERT_EQ(run(c.args).exitCode, 0) << c.args[0];
    std::vector<std::string> made = dataFiles(work);
    ASSERT_EQ(made.size(), 1u);
    std::string content = work.read(made[0]);
    EXPECT_EQ(content.substr(0, content.find('\n')).rfind("HEADR*" + c.input + "*0*", 0), 0u)
        << content.substr(0, 200);
  }
}

TEST_F(RunOutcomeTest, ReportFileInAMissingFolderFailsTheRunAndTheReportStillPrints) {
  RunResult plain = run({});
  RunResult r = run({"-o", "missing/report.txt"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "Unable to open file missing/report.txt\n" + plain.out);
  EXPECT_EQ(r.err,
            "velkest: the report file missing/report.txt could not be created (No such file or "
            "directory): the report went to standard output instead\n");
}

TEST_F(RunOutcomeTest, InputWithoutOneValidRecordFailsTheRun) {
  collect("server1.csv");
  work.write("notes.txt", "meeting at ten\nbring the slides\n");
  work.write("empty.csv", "");
  work.write("mixed.ind", "server1.csv\nnotes.txt\n");
  struct Case {
    std::vector<std::string> args;
    std::string named;  // the file the line names
  };
  const Case cases[] = {
      {{"-a", "notes.txt", "-Z"}, "notes.txt"},
      {{"-a", "empty.csv", "-Z"}, "empty.csv"},
      {{"-a", "mixed.ind", "-Z"}, "notes.txt"},
  };
  for (const Case& c : cases) {
    RunResult r = run(c.args);
    EXPECT_EQ(r.exitCode, 1) << c.args[1];
    EXPECT_EQ(r.err, "velkest: " + c.named +
                         " holds no valid attachment data record: it is not a data file "
                         "written by -c\n")
        << c.args[1];
    EXPECT_NE(r.out.find("\nSummary:\n"), std::string::npos) << c.args[1];
  }
  // The valid file alone reads without a word on standard error.
  RunResult valid = run({"-a", "server1.csv", "-Z"});
  EXPECT_EQ(valid.exitCode, 0);
  EXPECT_EQ(valid.err, "");
}

TEST_F(RunOutcomeTest, IndirectFileIsTheNameEndingInIndOrAListThatIsNoDataFile) {
  collect("jakarta.indonesia.csv");
  fs::copy_file(work.file("jakarta.indonesia.csv"), work.file("server1.csv"));
  work.write("SERVERS.IND", "server1.csv\n");
  work.write("servers.ind.txt", "server1.csv\n");
  work.write("servers.txt", "server1.csv\n");
  RunResult direct = run({"-a", "server1.csv", "-Z"});
  ASSERT_EQ(direct.exitCode, 0);
  auto rows = [](const std::string& report) {
    size_t start = report.find("=====\n");
    size_t end = report.find("\nThe VELK Estimator analyzer");
    return start == std::string::npos || end == std::string::npos
               ? std::string()
               : report.substr(start, end - start);
  };
  ASSERT_NE(rows(direct.out), "");
  struct Case {
    const char* name;
    bool readAsData;  // the same rows as the data file itself
  };
  for (const Case& c : {Case{"jakarta.indonesia.csv", true}, Case{"SERVERS.IND", true},
                        Case{"servers.ind.txt", true}, Case{"servers.txt", false}}) {
    RunResult r = run({"-a", c.name, "-Z"});
    EXPECT_EQ(rows(r.out) == rows(direct.out), c.readAsData) << c.name << "\n" << r.out;
    EXPECT_EQ(r.exitCode, c.readAsData ? 0 : 1) << c.name << r.err;
  }
}

TEST_F(RunOutcomeTest, PathsAndDirectoriesThatLeaveTheUserGuessingAreNamed) {
  const std::string dataDir = absoluteText(data.path());
  fs::create_directories(data.file("nothing/here"));
  fs::create_directories(work.file("mail"));
  work.write("list.txt", "a.zdx\nmissing.zdx\n");
  struct Case {
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    int exitCode;
    std::string err;
  };
  const Case cases[] = {
      {{"nothere", "-Z"},
       {},
       1,
       "velkest: nothere was looked for relative to the data directory, as " + dataDir +
           "/nothere\n"},
      {{"-i", "list.txt", "-Z"},
       {},
       0,
       "velkest: missing.zdx was looked for relative to the data directory, as " + dataDir +
           "/missing.zdx (every relative path of the list is)\n"},
      {{"mail", "-Z"},
       {},
       0,
       "velkest: mail is taken relative to the data directory: " + dataDir +
           "/mail was read, not the mail of the current directory\n"},
      {{"nothing", "-Z"},
       {},
       0,
       "velkest: no databases and no mail found under " + dataDir +
           "/nothing (looked for files whose names end in .zdx, Maildir folders holding "
           "cur/ and new/, mbox files that begin with \"From \" and folders of .eml "
           "files)\n"},
      {{"-Z"},
       {{"ZDX_DATA_DIR", "/no/such/server"}},
       1,
       "velkest: ZDX_DATA_DIR is set to \"/no/such/server\", which is not a directory that "
       "can be used: set it to the server's data directory\n"},
  };
  for (const Case& c : cases) {
    RunResult r = run(c.args, c.env);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.args[0];
    EXPECT_EQ(r.err, c.err) << c.args[0];
  }
}

// Every speaker on standard error at once: the settings' notes as they are read, then,
// after the run, what the figures could not write, then what the run missed; one line
// each, in that order.
TEST_F(RunOutcomeTest, LinesOfEverySpeakerComeInTheirOrder) {
  fs::create_directories(data.file("empty"));
  RunResult r = run({"empty", "-Z"}, {{"VELKEST_MATCH", "bytes"},
                                      {"VELKEST_THREADS", "none"},
                                      {"VELKEST_JSON", work.file("no/such/folder/f.json")}});
  EXPECT_EQ(r.exitCode, 1);
  const std::vector<std::string> starts = {
      "velkest: VELKEST_MATCH=bytes is not understood",
      "velkest: VELKEST_THREADS=none is not understood",
      "velkest: error writing the JSON report: ",
      "velkest: no databases and no mail found under ",
  };
  size_t at = 0;
  for (const std::string& start : starts) {
    ASSERT_EQ(r.err.compare(at, start.size(), start), 0) << start << "\n" << r.err;
    at = r.err.find('\n', at);
    ASSERT_NE(at, std::string::npos);
    ++at;
  }
  EXPECT_EQ(at, r.err.size()) << r.err;
}

}  // namespace
