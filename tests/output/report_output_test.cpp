// ReportPrintf and ConsolePrintf: destination choice, long messages, write failures.
#include "output/report_output.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "output/run_files.h"
#include "tests/support/temp_dir.h"

namespace {

class ReportOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    resetRunFiles();
    resetReportOutput();
    console_ = fopen(dir_.file("console.txt").c_str(), "w");
    ASSERT_NE(console_, nullptr);
    gConsole = console_;
  }
  void TearDown() override {
    if (console_ != nullptr) fclose(console_);
    if (gRunFiles.outputFile != nullptr) fclose(gRunFiles.outputFile);
    resetRunFiles();
    resetReportOutput();
  }
  std::string consoleText() {
    fflush(console_);
    return dir_.read("console.txt");
  }

  TempDir dir_;
  FILE* console_ = nullptr;
};

TEST_F(ReportOutput, GoesToTheConsoleWithoutAnOutputFile) {
  ReportPrintf("Total %d of %s\n", 3, "x");
  EXPECT_EQ(consoleText(), "Total 3 of x\n");
  EXPECT_FALSE(reportWriteFailed());
}

TEST_F(ReportOutput, GoesOnlyToTheOutputFileWhenOneIsOpen) {
  gRunFiles.outputFile = fopen(dir_.file("report.txt").c_str(), "w");
  ASSERT_NE(gRunFiles.outputFile, nullptr);
  ReportPrintf("row %u\n", 42u);
  ConsolePrintf("Processing %s\n", "db.zdx");
  ReportFlush();
  EXPECT_EQ(dir_.read("report.txt"), "row 42\n");
  EXPECT_EQ(consoleText(), "Processing db.zdx\n");
  EXPECT_FALSE(reportWriteFailed());
}

TEST_F(ReportOutput, LongMessagesAreWrittenWhole) {
  for (size_t length : {255u, 256u, 257u, 4000u}) {
    const std::string path(length, 'p');
    ReportPrintf("Error opening database %s: 0x%x\n", path.c_str(), 0x103);
    ConsolePrintf("%s|", path.c_str());
  }
  std::string expected;
  for (size_t length : {255u, 256u, 257u, 4000u}) {
    const std::string path(length, 'p');
    expected += "Error opening database " + path + ": 0x103\n" + path + "|";
  }
  EXPECT_EQ(consoleText(), expected);
}

TEST_F(ReportOutput, WriteFailuresAreRememberedUntilReset) {
  FILE* full = fopen("/dev/full", "w");
  if (full == nullptr) GTEST_SKIP() << "/dev/full is not available";
  setvbuf(full, nullptr, _IONBF, 0);
  gRunFiles.outputFile = full;
  ReportPrintf("lost line\n");
  EXPECT_TRUE(reportWriteFailed());
  EXPECT_EQ(consoleText(), "");  // a failing report file does not spill to the console

  resetReportOutput();
  EXPECT_FALSE(reportWriteFailed());
  setvbuf(full, nullptr, _IOFBF, 1 << 12);  // buffered: the failure shows at the flush
  ReportPrintf("buffered line\n");
  ReportFlush();
  EXPECT_TRUE(reportWriteFailed());
  clearerr(full);
}

TEST_F(ReportOutput, NoteWriteFailureMarksTheRun) {
  noteWriteFailure();
  EXPECT_TRUE(reportWriteFailed());
}

}  // namespace
