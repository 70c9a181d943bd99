// ReportPrintf and ConsolePrintf: destination choice, long messages, write failures.
#include "output/report_output.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

// Each test gets its own console file in a fresh temporary directory, and `out` writes its console
// output there. The report file stays unset until a test opens one.
class ReportOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A real file stands in for the console, so `consoleText` can read back exactly what was
    // printed.
    console_ = fopen(dir_.file("console.txt").c_str(), "w");
    ASSERT_NE(console_, nullptr);
    out.console = console_;
  }
  void TearDown() override {
    if (console_ != nullptr) fclose(console_);
    // This closes a report file a test opened, including the `/dev/full` stream of
    // WriteFailuresAreRemembered.
    if (out.file != nullptr) fclose(out.file);
  }
  std::string consoleText() {
    // Console writes may still sit in the stream buffer, and reading the file without this flush
    // would miss them.
    fflush(console_);
    return dir_.read("console.txt");
  }

  TempDir dir_;
  FILE* console_ = nullptr;
  ReportOutput out;
};

TEST_F(ReportOutputTest, GoesToTheConsoleWithoutAnOutputFile) {
  ReportPrintf(out, "Total %d of %s\n", 3, "x");
  EXPECT_EQ(consoleText(), "Total 3 of x\n");
  EXPECT_FALSE(out.writeFailed);
}

TEST_F(ReportOutputTest, GoesOnlyToTheOutputFileWhenOneIsOpen) {
  out.file = fopen(dir_.file("report.txt").c_str(), "w");
  ASSERT_NE(out.file, nullptr);
  ReportPrintf(out, "row %u\n", 42u);
  ConsolePrintf(out, "Processing %s\n", "db.zdx");
  ReportFlush(out);
  EXPECT_EQ(dir_.read("report.txt"), "row 42\n");
  EXPECT_EQ(consoleText(), "Processing db.zdx\n");
  EXPECT_FALSE(out.writeFailed);
}

TEST_F(ReportOutputTest, LongMessagesAreWrittenWhole) {
  // Lengths on both sides of 256, and one far beyond, check that no message is cut at any size.
  for (size_t length : {255u, 256u, 257u, 4000u}) {
    const std::string path(length, 'p');
    ReportPrintf(out, "Error opening database %s: 0x%x\n", path.c_str(), 0x103);
    ConsolePrintf(out, "%s|", path.c_str());
  }
  std::string expected;
  for (size_t length : {255u, 256u, 257u, 4000u}) {
    const std::string path(length, 'p');
    expected += "Error opening database " + path + ": 0x103\n" + path + "|";
  }
  EXPECT_EQ(consoleText(), expected);
}

TEST_F(ReportOutputTest, WriteFailuresAreRemembered) {
  // Opening `/dev/full` succeeds, but every write to it fails for lack of space. That lets a write
  // failure happen on demand.
  FILE* full = fopen("/dev/full", "w");
  if (full == nullptr) GTEST_SKIP() << "/dev/full is not available";
  // With no buffer, the failure happens inside ReportPrintf itself, before any flush.
  setvbuf(full, nullptr, _IONBF, 0);
  out.file = full;
  ReportPrintf(out, "lost line\n");
  EXPECT_TRUE(out.writeFailed);
  EXPECT_EQ(consoleText(), "");  // a failing report file does not spill to the console

  out.writeFailed = false;
  setvbuf(full, nullptr, _IOFBF, 1 << 12);  // buffered: the failure shows at the flush
  ReportPrintf(out, "buffered line\n");
  ReportFlush(out);
  EXPECT_TRUE(out.writeFailed);
  // This resets the stream's error indicator before TearDown closes the stream.
  clearerr(full);
}

}  // namespace
