// Runtime start-up, task, status texts, server log, paths and settings.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <regex>
#include <set>
#include <vector>

#include "runtime/rt.h"
#include "tests/runtime/runtime_session.h"

namespace {

TEST(RuntimeLifecycle, OperationsNeedAnInitialisedRuntimeAndTermForgetsEverything) {
  // Clears all global runtime state left by earlier tests, so this test starts with no RtInit in
  // effect.
  RtResetState();
  // Set to a non-zero value so the check below proves a refused open resets the handle to 0.
  RtHandle h = 123;
  EXPECT_EQ(RtDbOpen("", &h), RT_ERR_NOT_INITIALISED);
  EXPECT_EQ(h, 0u);
  EXPECT_EQ(RtLogEvent("x", nullptr, 0, 0), RT_ERR_NOT_INITIALISED);
  EXPECT_EQ(RtTaskInit(0, nullptr), RT_ERR_NOT_INITIALISED);

  ASSERT_EQ(RtInit(0, nullptr), 0);
  EXPECT_EQ(RtInit(0, nullptr), RT_ERR_ALREADY_INITIALISED);
  TempDir dir;
  ASSERT_EQ(RtDbOpen(dir.path().c_str(), &h), 0);
  testing::internal::CaptureStderr();
  // RtTerm reports the leaked handle count on standard error and drops the handle anyway, leaving
  // the open-handle count at 0.
  RtTerm();  // the directory handle leaks on purpose
  EXPECT_NE(testing::internal::GetCapturedStderr().find("1 handle(s)"), std::string::npos);
  EXPECT_EQ(RtOpenHandleCount(), 0u);
  // After RtTerm the old handle gets RT_ERR_NOT_INITIALISED, not RT_ERR_BAD_HANDLE, because the
  // initialised check comes first.
  EXPECT_EQ(RtDbClose(h), RT_ERR_NOT_INITIALISED);
  RtTerm();  // a second RtTerm is harmless

  ASSERT_EQ(RtInit(0, nullptr), 0);  // and the runtime comes up again
  RtTerm();
}

TEST(RuntimeLifecycle, ArgumentsAreCopiedAndTheTaskRunsOnce) {
  RtResetState();
  ASSERT_EQ(RtInit(0, nullptr), 0);
  char a0[] = "velkest", a1[] = "-v";
  char* argv[] = {a0, a1, nullptr};
  int argc2 = 0;
  char** argv2 = nullptr;
  // RtArgsPrepare gives back the runtime's own copy of argv. That copy is what RtTaskInit and
  // RtArgsRelease work with below.
  ASSERT_EQ(RtArgsPrepare(2, argv, &argc2, &argv2), 0);
  // Turns the caller's "-v" into "-x"; argv2[1] still reading "-v" proves the strings were copied
  // and not just the pointer array.
  a1[1] = 'x';
  EXPECT_EQ(argc2, 2);
  EXPECT_STREQ(argv2[1], "-v");
  // The copy keeps the argv convention of a null pointer at argv2[argc2].
  EXPECT_EQ(argv2[2], nullptr);
  EXPECT_EQ(RtArgsRelease(2, argv), RT_ERR_BAD_ARGUMENT);  // not the runtime's copy
  // The same call is refused when the last argument is 1 and accepted when it is 0.
  EXPECT_EQ(RtThreadPrepare(reinterpret_cast<void*>(&RtInit), argc2, argv2, 0, 1),
            RT_ERR_BAD_ARGUMENT);
  EXPECT_EQ(RtThreadPrepare(reinterpret_cast<void*>(&RtInit), argc2, argv2, 0, 0), 0);

  void* context = nullptr;
  // A task context exists only between RtTaskInit and RtTaskTerm, so asking for it before the task
  // starts fails.
  EXPECT_EQ(RtTaskContext(&context, 0, 0), RT_ERR_NOT_INITIALISED);
  ASSERT_EQ(RtTaskInit(argc2, argv2), 0u);
  EXPECT_EQ(RtTaskInit(argc2, argv2), RT_ERR_ALREADY_INITIALISED);
  ASSERT_EQ(RtTaskContext(&context, 0, 0), 0);
  EXPECT_NE(context, nullptr);
  // RtTaskTerm hands back whatever status it is given and ends the task, so a second call finds no
  // task.
  EXPECT_EQ(RtTaskTerm(0x1234), 0x1234u);            // the task's own status passes through
  EXPECT_EQ(RtTaskTerm(0), RT_ERR_NOT_INITIALISED);  // no task any more
  EXPECT_EQ(RtArgsRelease(argc2, argv2), 0);
  RtTerm();
}

TEST(RuntimeLifecycle, InjectedFailureHitsOnceAndResetClearsIt) {
  RtResetState();
  RtInjectFailure("RtInit", RT_STATUS_SHOWN | RT_ERR_NO_MEMORY);
  // An injected failure is returned exactly as given, including the RT_STATUS_SHOWN bit, and is
  // then used up, so the next RtInit succeeds.
  EXPECT_EQ(RtInit(0, nullptr), RT_STATUS_SHOWN | RT_ERR_NO_MEMORY);
  ASSERT_EQ(RtInit(0, nullptr), 0);
  RtInjectFailure("RtLogEvent", RT_ERR_LOG);
  // The RtLogEvent failure is armed but never triggered; RtResetState must discard it, which is
  // why the RtLogEvent call below succeeds.
  RtResetState();
  ASSERT_EQ(RtInit(0, nullptr), 0);
  ScopedEnv log("ZDX_LOG", "-");
  // The capture keeps the logged line out of the test output; its content is not checked here.
  testing::internal::CaptureStderr();
  EXPECT_EQ(RtLogEvent("still logs", nullptr, 0, 0), 0);
  testing::internal::GetCapturedStderr();
  RtTerm();
}

TEST(RuntimeStatusText, EveryRuntimeStatusHasItsOwnTextAndAUsableExitValue) {
  const RtStatus all[] = {RT_ERR_NOT_INITIALISED, RT_ERR_ALREADY_INITIALISED,
                          RT_ERR_NOT_FOUND,       RT_ERR_NOT_ZDX,
                          RT_ERR_VERSION,         RT_ERR_OPEN,
                          RT_ERR_NOTE_DAMAGED,    RT_ERR_READ,
                          RT_ERR_NOTE_NOT_FOUND,  RT_ERR_OBJECT_NOT_FOUND,
                          RT_ERR_OBJECT_DAMAGED,  RT_ERR_BAD_HANDLE,
                          RT_ERR_PATH_TOO_LONG,   RT_ERR_FORMULA,
                          RT_ERR_DIRECTORY,       RT_ERR_LOG,
                          RT_ERR_NO_MEMORY,       RT_ERR_BAD_ARGUMENT,
                          RT_ERR_IS_DIRECTORY,    RT_ERR_LOCKED,
                          RT_ERR_DATA_DIRECTORY,  RT_ERR_TIME,
                          RT_ERR_DISK_READ,       RT_ERR_NO_MORE_ITEMS};
  std::set<std::string> texts;
  for (RtStatus s : all) {
    char text[256];
    // The status is passed with RT_STATUS_SHOWN set, and the returned value must equal the bare
    // status, so the flag is stripped. The size of 255 leaves one byte of the 256-byte buffer
    // unused.
    uint32_t value = RtStatusText(s | RT_STATUS_SHOWN, text, 255);
    EXPECT_EQ(value, s) << std::hex << s;
    // A process exit status keeps only the low 8 bits, so a status whose low byte is 0 would read
    // as success if used as an exit value.
    EXPECT_NE(value & 0xff, 0u) << "exit status would read as success";
    EXPECT_EQ(std::string(text).find("Unknown"), std::string::npos) << text;
    texts.insert(text);
  }
  // Each text went into a set, so a set as large as the list means no two statuses share a text.
  EXPECT_EQ(texts.size(), std::size(all));

  char small[8];
  std::memset(small, 'x', sizeof small);
  // With size 5 the text is cut to 4 characters plus a NUL, and the full status is still returned.
  EXPECT_EQ(RtStatusTextCheck(RT_ERR_NOT_ZDX, small, 5), RT_ERR_NOT_ZDX);
  EXPECT_STREQ(small, "File");
  EXPECT_EQ(small[5], 'x');  // nothing written past the size given
  char zero[32];
  // Status 0 returns 0.
  EXPECT_EQ(RtStatusText(0, zero, sizeof zero), 0u);
}

class RuntimeLog : public RuntimeSession {};

// Each line is a "YYYY-MM-DD HH:MM:SS" stamp, a space and the message. A non-zero status adds its
// value in hex and its text in parentheses, and the RT_STATUS_SHOWN bit does not appear in the
// printed value.
TEST_F(RuntimeLog, LinesAreTimeStampedAndCarryTheStatusText) {
  ASSERT_EQ(RtLogEvent("VELKEST: started", nullptr, 0, 0), 0);
  ASSERT_EQ(RtLogEvent("VELKEST: shutdown", nullptr, RT_STATUS_SHOWN | RT_ERR_NOT_FOUND, 0), 0);
  std::string log = dir_.read("test.log");
  std::regex expected(
      "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d VELKEST: started\n"
      "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d VELKEST: shutdown"
      " \\(status 0x103: File or directory does not exist\\)\n");
  EXPECT_TRUE(std::regex_match(log, expected)) << log;
}

TEST_F(RuntimeLog, DefaultsToTheDataDirectoryAndFallsBackToStandardError) {
  // With ZDX_LOG unset, the log goes to server.log in the data directory.
  ScopedEnv unset("ZDX_LOG", std::nullopt);
  ASSERT_EQ(RtLogEvent("one", nullptr, 0, 0), 0);
  EXPECT_NE(dir_.read("server.log").find(" one\n"), std::string::npos);

  // server.log cannot be written (here: a directory stands in its way).
  TempDir other;
  std::filesystem::create_directory(other.path() / "server.log");
  ScopedEnv data("ZDX_DATA_DIR", other.path().string());
  testing::internal::CaptureStderr();
  // Not being able to write server.log is not an error: RtLogEvent still returns 0 and writes the
  // line to standard error.
  EXPECT_EQ(RtLogEvent("two", nullptr, 0, 0), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find(" two\n"), std::string::npos);
}

TEST_F(RuntimeLog, AnUnwritableLogSettingIsAnError) {
  // Unlike the default file, a log path named explicitly that cannot be opened makes RtLogEvent
  // fail, and the status text names the setting.
  ScopedEnv bad("ZDX_LOG", At("no/such/dir/log"));
  char text[256];
  RtStatus s = RtLogEvent("x", nullptr, 0, 0);
  EXPECT_EQ(s, RT_ERR_LOG);
  RtStatusText(s, text, 255);
  EXPECT_NE(std::string(text).find("ZDX_LOG"), std::string::npos);
}

class RuntimePaths : public RuntimeSession {};

// The output buffer is filled with 'x' before each call, so a "" result proves a NUL was written
// even on failure. 127 characters plus a NUL fit in 128 bytes; 128 characters do not. A directory
// is joined with '/', and an absolute name ignores the directory.
TEST_F(RuntimePaths, PathConstructionRefusesWhatDoesNotFit) {
  struct Case {
    const char* directory;
    std::string name;
    size_t size;
    RtStatus status;
    std::string out;
  } cases[] = {
      {nullptr, "report.txt", 128, 0, "report.txt"},
      {nullptr, "", 128, 0, ""},
      {nullptr, std::string(127, 'a'), 128, 0, std::string(127, 'a')},
      {nullptr, std::string(128, 'a'), 128, RT_ERR_PATH_TOO_LONG, ""},
      {nullptr, std::string(5000, 'a'), 256, RT_ERR_PATH_TOO_LONG, ""},
      {"/srv", "db.zdx", 128, 0, "/srv/db.zdx"},
      {"/srv", "/abs.zdx", 128, 0, "/abs.zdx"},
  };
  for (const Case& c : cases) {
    std::vector<char> out(c.size, 'x');
    EXPECT_EQ(RtPathConstruct(nullptr, c.directory, c.name.c_str(), out.data(), c.size),
              c.status)
        << c.name.size();
    EXPECT_EQ(std::string(out.data()), c.out);
  }
  char out[16];
  // A non-null first argument is refused with RT_ERR_BAD_ARGUMENT.
  EXPECT_EQ(RtPathConstruct("server", nullptr, "a", out, sizeof out), RT_ERR_BAD_ARGUMENT);
}

TEST_F(RuntimePaths, DataDirectoryAndSettings) {
  char buffer[4096];
  ASSERT_EQ(RtDataDirectory(buffer, sizeof buffer), 0);
  EXPECT_EQ(std::filesystem::path(buffer), dir_.path());
  // A 4-byte buffer cannot hold the data directory path, and the buffer is emptied rather than
  // left holding a cut-off path.
  EXPECT_EQ(RtDataDirectory(buffer, 4), RT_ERR_PATH_TOO_LONG);
  EXPECT_STREQ(buffer, "");
  {
    ScopedEnv missing("ZDX_DATA_DIR", At("missing"));
    EXPECT_EQ(RtDataDirectory(buffer, sizeof buffer), RT_ERR_DATA_DIRECTORY);
    RtHandle h = 0;
    // A missing data directory also fails opens of relative names with the same status, before the
    // file itself is looked at.
    EXPECT_EQ(RtDbOpen("x.zdx", &h), RT_ERR_DATA_DIRECTORY);
  }
  {
    ScopedEnv unset("ZDX_DATA_DIR", std::nullopt);
    ASSERT_EQ(RtDataDirectory(buffer, sizeof buffer), 0);
    // With ZDX_DATA_DIR unset, the data directory is the process's current directory.
    EXPECT_EQ(std::filesystem::path(buffer), std::filesystem::current_path());
  }

  ScopedEnv buckets("VELKEST_BUCKETS", "1,2,3");
  char small[4];
  // Unlike RtSummaryValue, this returns the length actually copied: "1,2,3" in 4 bytes gives "1,2"
  // and 3, not the full length of 5.
  EXPECT_EQ(RtEnvString("VELKEST_BUCKETS", small, sizeof small), 3u);
  EXPECT_STREQ(small, "1,2");
  ScopedEnv unset("VELKEST_BUCKETS", std::nullopt);
  // An unset variable gives 0 and an empty string.
  EXPECT_EQ(RtEnvString("VELKEST_BUCKETS", small, sizeof small), 0u);
  EXPECT_STREQ(small, "");
}

TEST_F(RuntimePaths, TimeTextIsLocalDateAndTime) {
  RtTimeDate now;
  RtTimeNow(&now);
  char text[80];
  uint16_t length = 0;
  ASSERT_EQ(RtTimeText(nullptr, nullptr, &now, text, sizeof text, &length), 0);
  // "YYYY-MM-DD HH:MM:SS" is 4+1+2+1+2+1+2+1+2+1+2 = 19 characters.
  EXPECT_EQ(length, 19u);
  EXPECT_TRUE(std::regex_match(text, std::regex("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d")))
      << text;
  // Size 19 leaves no room for the NUL, so the call fails, reports length 0 and empties the text
  // rather than cutting it.
  EXPECT_EQ(RtTimeText(nullptr, nullptr, &now, text, 19, &length), RT_ERR_BAD_ARGUMENT);
  EXPECT_EQ(length, 0u);
  EXPECT_STREQ(text, "");
}

}  // namespace
