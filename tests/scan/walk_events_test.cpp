// The server scan in-process, heard by a sink that records every event: each walk (a
// directory, a single database, a list) says runStart first and then the header, as the
// sink interface promises, then how many databases to expect, and then the same events
// in the same order whether it runs on one thread or on several.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "run/run.h"
#include "runtime/rt.h"
#include "runtime/rt_testing.h"
#include "scan/discovery.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zdx_fixture.h"

namespace {

// Ordered events become lines. Attachment counts are only summed, so however a walk splits them
// across calls, the total stays comparable.
struct Recorder final : Sink {
  void runStart(const RunStart& e) override {
    lines.push_back("runStart " + std::to_string(static_cast<int>(e.mode)));
  }
  void header(const RunHeader&) override { lines.push_back("header"); }
  void databasesExpected(uint64_t count) override {
    lines.push_back("expected " + std::to_string(count));
  }
  void attachmentsCounted(uint32_t count) override { counted += count; }
  void beginDatabase(const DatabaseFound& e) override {
    // No expected line carries " passed over", so every database these walks reach is analysed.
    lines.push_back("begin " + std::string(e.path) + (e.analysed ? "" : " passed over"));
  }
  void attachment(const AttachmentFound& e) override {
    lines.push_back("attachment " + std::string(e.entry.name));
  }
  void endDatabase(uint16_t status) override {
    lines.push_back("end " + std::to_string(status));
  }
  void abortDatabase(uint16_t status) override {
    lines.push_back("abort " + std::to_string(status));
  }
  void databaseFailed(const char* path, uint16_t status) override {
    lines.push_back("failed " + std::string(path) + " " + std::to_string(status));
  }
  bool takesProgress() const override { return true; }

  std::vector<std::string> lines;
  uint64_t counted = 0;
};

// One note with a single attachment whose stored size equals its file size.
FixtureNote NoteWith(const std::string& name, uint32_t size) {
  FixtureNote note;
  FixtureAttachment a;
  a.name = name;
  a.fileSize = size;
  a.storedSize = size;
  note.attachments = {a};
  return note;
}

class WalkEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(
        MakeZdx(dir_.file("a.zdx"), {NoteWith("one.pdf", 100), NoteWith("two.doc", 200)}));
    // Two good databases, in the data directory and in a subdirectory, plus mail/c.zdx, which is
    // not a database and must fail.
    ASSERT_TRUE(MakeZdx(dir_.file("mail/b.zdx"), {NoteWith("three.txt", 300)}));
    dir_.write("mail/c.zdx", "not a database");
    // The list names b, a and c in that order and ends with a blank line; the expected list events
    // keep that order and still expect only 3.
    dir_.write("list.txt", "mail/b.zdx\na.zdx\nmail/c.zdx\n\n");
    // The data directory must be set before RtInit, so that the relative paths below resolve
    // inside the scratch directory.
    setenv("ZDX_DATA_DIR", dir_.path().c_str(), 1);
    RtResetState();
    ASSERT_EQ(RtInit(0, nullptr), 0);
  }
  void TearDown() override {
    // Unlike RuntimeSession, this fixture terminates the runtime rather than checking for open
    // handles.
    RtTerm();
    unsetenv("ZDX_DATA_DIR");
  }

  enum class Walk { Directory, Single, List };

  // The events of one walk with `threads` threads; *counted: the attachments counted.
  std::vector<std::string> Walked(Walk walk, uint32_t threads, uint64_t* counted) {
    ::Run run;
    run.settings.threads = threads;
    Recorder recorder;
    run.sinks.add(&recorder);
    uint32_t status = 0;
    switch (walk) {
      case Walk::Directory:
        // An empty path walks the whole data directory, meeting a.zdx before mail/b.zdx.
        EXPECT_EQ(RunPathWalk(run, "", &status), PathWalkResult::Directory);
        break;
      case Walk::Single:
        // A path naming one database gives a walk of just that database.
        EXPECT_EQ(RunPathWalk(run, "a.zdx", &status), PathWalkResult::SingleDatabase);
        break;
      case Walk::List: {
        const std::string list = dir_.file("list.txt");
        // The list walk reads its paths from the open file; snprintf truncates the path to fit the
        // buffer, and the file is closed once the walk returns.
        std::snprintf(run.files.listPath, sizeof run.files.listPath, "%s", list.c_str());
        run.files.listFile = std::fopen(list.c_str(), "r");
        RunListWalk(run);
        std::fclose(run.files.listFile);
        break;
      }
    }
    *counted = recorder.counted;
    return recorder.lines;
  }

  TempDir dir_;
};

TEST_F(WalkEvents, RunStartThenHeaderThenTheSameEventsOnAnyNumberOfThreads) {
  // "expected 3" counts mail/c.zdx too, although it produces a failed line instead of begin and
  // end.
  const std::vector<std::string> directory = {"runStart 0",
                                              "header",
                                              "expected 3",
                                              "begin a.zdx",
                                              "attachment one.pdf",
                                              "attachment two.doc",
                                              "end 0",
                                              "begin mail/b.zdx",
                                              "attachment three.txt",
                                              "end 0"};
  const std::vector<std::string> single = {
      "runStart 1",         "header", "expected 1", "begin a.zdx", "attachment one.pdf",
      "attachment two.doc", "end 0"};
  const std::vector<std::string> list = {
      "runStart 2",           "header", "expected 3",  "begin mail/b.zdx",
      "attachment three.txt", "end 0",  "begin a.zdx", "attachment one.pdf",
      "attachment two.doc",   "end 0"};
  struct Case {
    Walk walk;
    const std::vector<std::string>* expected;
  };
  for (const Case& c : {Case{Walk::Directory, &directory}, Case{Walk::Single, &single},
                        Case{Walk::List, &list}}) {
    // One thread and three threads must give identical lines.
    for (uint32_t threads : {1u, 3u}) {
      SCOPED_TRACE("walk " + std::to_string(static_cast<int>(c.walk)) + ", threads " +
                   std::to_string(threads));
      uint64_t counted = 0;
      std::vector<std::string> lines = Walked(c.walk, threads, &counted);
      // The damaged database fails where the walk meets it, with its status.
      if (c.walk != Walk::Single) {
        // The failed line is the last one in both the directory walk and the list walk. Its status
        // is not fixed here, so only its prefix is checked before it is removed.
        ASSERT_GE(lines.size(), 1u);
        const std::string failed = lines.back();
        EXPECT_EQ(failed.rfind("failed mail/c.zdx ", 0), 0u) << failed;
        lines.pop_back();
      }
      EXPECT_EQ(lines, *c.expected);
      // Only a.zdx is walked singly (one.pdf and two.doc); the other walks add three.txt, and
      // c.zdx adds no count.
      EXPECT_EQ(counted, c.walk == Walk::Single ? 2u : 3u);
    }
  }
}

}  // namespace
