// Output that cannot be written: a report file in a read-only folder, a reader that
// has gone (`velkest | head -1`), and a data file whose disk fills during the run.
// Lost output is said on standard error and fails the run, also when the report only
// moved to the console: the file asked for was never written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/e2e/bad_input_support.h"
#include "tests/support/zdx_fixture.h"

namespace fs = std::filesystem;

namespace {

class BadOutputTest : public BadInputTest {
 protected:
  void SetUp() override {
    std::vector<FixtureNote> notes;
    for (int i = 0; i < 200; ++i) {
      FixtureAttachment a;
      a.name = "attachment-with-a-longish-name-" + std::to_string(i) + ".pdf";
      a.fileSize = 10000 + i;
      a.storedSize = 5000 + i;
      FixtureNote note;
      note.attachments = {a};
      notes.push_back(note);
    }
    ASSERT_TRUE(MakeZdx(data.file("big.zdx"), notes));
  }
};

TEST_F(BadOutputTest, ReportFileInAReadOnlyFolderGoesToTheConsole) {
  OpenToEveryone(data.path());
  const fs::perms readOnly = fs::perms::owner_read | fs::perms::owner_exec |
                             fs::perms::others_read | fs::perms::others_exec;
  fs::permissions(work.path(), readOnly);
  TreeSnapshot before = SnapshotTree(data.path());
  RunResult r = runAs({"-Z", "-o", "out.txt"}, true);
  fs::permissions(work.path(), fs::perms::owner_all);
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_EQ(r.err,
            "velkest: the report file out.txt could not be created (Permission denied): the "
            "report went to standard output instead\n");
  EXPECT_EQ(r.out.rfind("Unable to open file out.txt\n", 0), 0u) << r.out;
  EXPECT_EQ(Attachments(r.out), 200);
  EXPECT_FALSE(fs::exists(work.file("out.txt")));
  EXPECT_EQ(SnapshotTree(data.path()), before);
}

TEST_F(BadOutputTest, ClosedPipeFailsTheRunInsteadOfKillingIt) {
  RunSpec spec;
  spec.env = {{"ZDX_DATA_DIR", data.path().string()}, {"ZDX_LOG", "/dev/null"}};
  spec.cwd = work.path().string();
  spec.brokenPipe = true;
  RunResult r = RunVelkest(spec);
  EXPECT_EQ(r.exitCode, 1);  // not 128 + SIGPIPE
  EXPECT_EQ(r.err, "velkest: error writing to standard output: the report is incomplete\n");
}

// The disk is "full" once the data file reaches 2 KB: a file-size limit, with the signal
// that limit sends ignored, makes every write beyond it fail as a full disk does.
TEST_F(BadOutputTest, DataFileOnAFullDiskFailsTheRunButTheReportIsWhole) {
  TreeSnapshot before = SnapshotTree(data.path());
  RunSpec spec;
  spec.args = {"-c", "ulimit -f 4 && trap '' XFSZ && exec \"$0\" \"$@\"", VELKEST_BIN, "-Z",
               "-c"};
  spec.env = {{"ZDX_DATA_DIR", data.path().string()}, {"ZDX_LOG", "/dev/null"}};
  spec.cwd = work.path().string();
  RunResult r = RunProgram("/bin/sh", spec);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("velkest: error writing attachment data file "), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find(": records were lost\n"), std::string::npos);
  EXPECT_EQ(Analyzed(r.out), 1);
  EXPECT_EQ(Attachments(r.out), 200);
  EXPECT_EQ(SnapshotTree(data.path()), before);
}

}  // namespace
