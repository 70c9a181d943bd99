// Directory walks over hostile trees: symbolic-link loops, unreadable subdirectories,
// and entries that are gone or are not files by the time they are opened. The walk
// ends, reports what it could not read, and counts the rest.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "tests/e2e/bad_input_support.h"
#include "tests/support/zdx_fixture.h"

namespace fs = std::filesystem;

namespace {

class BadWalkTest : public BadInputTest {
 protected:
  void SetUp() override {
    FixtureAttachment a;
    a.name = "ok.txt";
    a.fileSize = 9000;
    a.storedSize = 4096;
    FixtureNote note;
    note.attachments = {a};
    ASSERT_TRUE(MakeZdx(data.file("good.zdx"), {note}));
    ASSERT_TRUE(MakeZdx(data.file("sub/inner.zdx"), {note}));
  }
};

TEST_F(BadWalkTest, SymbolicLinkLoopsEndTheWalk) {
  fs::create_directory_symlink("..", data.file("sub/up"));
  fs::create_directory_symlink(data.path(), data.file("sub/root"));
  fs::create_symlink("self.zdx", data.file("self.zdx"));
  fs::create_symlink("ping.zdx", data.file("pong.zdx"));
  fs::create_symlink("pong.zdx", data.file("ping.zdx"));
  TreeSnapshot before = SnapshotTree(data.path());
  RunResult r = runAs({"-Z"}, false);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // Each database once: links to directories are not followed, and looping file links
  // are not databases.
  EXPECT_EQ(Analyzed(r.out), 2) << r.out;
  EXPECT_EQ(Attachments(r.out), 2);
  EXPECT_EQ(SnapshotTree(data.path()), before);
}

TEST_F(BadWalkTest, UnreadableSubdirectoryIsReportedAndPassedOver) {
  ASSERT_TRUE(MakeZdx(data.file("locked/hidden.zdx"), {}));
  OpenToEveryone(data.path());
  OpenToEveryone(work.path());
  fs::permissions(data.file("locked"), fs::perms::none);
  RunResult r = runAs({"-Z"}, true);
  fs::permissions(data.file("locked"), fs::perms::owner_all);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("locked"), std::string::npos) << r.err;
  EXPECT_EQ(Analyzed(r.out), 2) << r.out;
  EXPECT_EQ(Attachments(r.out), 2);
}

TEST_F(BadWalkTest, UnreadableDataDirectoryEndsTheRunWithAFailingStatus) {
  OpenToEveryone(work.path());
  fs::permissions(data.path(), fs::perms::owner_all);
  RunResult r = runAs({"-Z"}, true);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.out.find("Error: unable to "), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Summary:"), std::string::npos);
}

// What the walk or a list names may be gone, or be no file, when it comes to be opened:
// a dangling link, a named pipe (which must not block the run) and a removed file.
TEST_F(BadWalkTest, EntriesThatAreGoneOrNotFilesAreSkipped) {
  fs::create_symlink("removed.zdx", data.file("dangling.zdx"));
  ASSERT_EQ(mkfifo(data.file("pipe.zdx").c_str(), 0644), 0);
  TreeSnapshot before = SnapshotTree(data.path());
  RunResult walk = runAs({"-Z"}, false);
  EXPECT_EQ(walk.exitCode, 0) << walk.err;
  EXPECT_EQ(Analyzed(walk.out), 2) << walk.out;
  EXPECT_EQ(SnapshotTree(data.path()), before);

  work.write("list.txt", "good.zdx\ndangling.zdx\npipe.zdx\nremoved.zdx\nsub\nsub/inner.zdx\n");
  RunResult list = runAs({"-Z", "-i", "list.txt"}, false);
  EXPECT_EQ(list.exitCode, 0) << list.err;
  EXPECT_NE(list.out.find("Error opening database dangling.zdx: 0x103\n"), std::string::npos)
      << list.out;
  EXPECT_NE(list.out.find("Error opening database pipe.zdx: 0x104\n"), std::string::npos);
  EXPECT_NE(list.out.find("Error opening database removed.zdx: 0x103\n"), std::string::npos);
  EXPECT_NE(list.out.find("Error opening database sub: 0x114\n"), std::string::npos);
  EXPECT_EQ(Analyzed(list.out), 2);
  EXPECT_EQ(Skipped(list.out), 4);
  EXPECT_EQ(SnapshotTree(data.path()), before);
}

}  // namespace
