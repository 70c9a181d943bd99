// Whole reports of the real binary on a small server, compared byte for byte with
// reports written out by hand.
#include <gtest/gtest.h>

#include "tests/e2e/e2e_server.h"
#include "tests/support/run_binary.h"
#include "tests/support/temp_dir.h"

namespace {

// Every test gets a freshly made test server in data before it runs, so each report is compared
// with expected text written for that same server content.
class ReportTest : public ServerTest {
 protected:
  void SetUp() override { MakeTestServer(data); }
};

// With no arguments the whole report goes to standard output, and standard error must stay empty.
TEST_F(ReportTest, DirectoryRunOnTheConsole) {
  RunResult r = run({});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, Expected("directory_console.txt"));
  EXPECT_EQ(r.err, "");
}

// With -o the console and the file each get their own text, and each is compared with its own
// expected file.
TEST_F(ReportTest, DirectoryRunIntoAnOutputFile) {
  RunResult r = run({"-o", "report.txt"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, Expected("directory_report_console.txt"));
  EXPECT_EQ(work.read("report.txt"), Expected("directory_report_file.txt"));
}

TEST_F(ReportTest, SingleDatabaseVerboseWithoutHistogram) {
  RunResult r = run({"a.zdx", "-v", "-Z"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, Expected("single_verbose.txt"));
}

TEST_F(ReportTest, VerboseDirectoryRunListsEachDatabaseAndTheRun) {
  RunResult r = run({"-v", "-Z"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, Expected("directory_verbose.txt"));
}

// find returns the first occurrence of each word, so the start line must come before the shutdown
// line in the log.
TEST_F(ReportTest, ServerLogGetsStartAndShutdownLines) {
  RunResult r = run({"-Z"});
  ASSERT_EQ(r.exitCode, 0);
  std::string log = work.read("server.log");
  EXPECT_NE(log.find(" VELKEST: VELK Estimator started\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" VELKEST: VELK Estimator shutdown\n"), std::string::npos) << log;
  EXPECT_LT(log.find("started"), log.find("shutdown"));
}

}  // namespace
