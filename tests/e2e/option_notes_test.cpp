// Options taken in a surprising way are said on standard error, and only there: the
// report is byte for byte the one of the same run without the note, and the exit status
// is unchanged. --help and --version do what they say.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/e2e_server.h"
#include "tests/support/run_binary.h"

namespace {

// Each test starts from the standard test server in data.
class OptionNotesTest : public ServerTest {
 protected:
  void SetUp() override { MakeTestServer(data); }
};

// Each case is run beside a run without the odd option: exit status and standard output must
// match, the note must be exactly the standard error, and the plain run must print nothing there.
TEST_F(OptionNotesTest, OddOptionsAreNamedOnStandardErrorAndTheReportIsUnchanged) {
  work.write("list.txt", "a.zdx\n");
  work.write("never-read.csv", "HEADR* *0*0*0\n");
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> same;  // a run with the same report and no note
    std::string err;
  };
  // "2.5" is read as 2, so its plain counterpart is -p 2; unknown words and --help are compared
  // with -h, which prints the usage.
  const Case cases[] = {
      {{"-p", "mail", "-Z"},
       {"-p", "-Z"},
       "velkest: -p took \"mail\" as its percentage: it is not a number, so 50% is used (and "
       "it is not taken as the path)\n"},
      {{"-p", "0", "-Z"},
       {"-p", "-Z"},
       "velkest: -p \"0\" is not a percentage from 1 to 100, so 50% is used\n"},
      {{"-p", "150", "-Z"},
       {"-p", "-Z"},
       "velkest: -p \"150\" is not a percentage from 1 to 100, so 50% is used\n"},
      {{"-p", "2.5", "-Z"},
       {"-p", "2", "-Z"},
       "velkest: -p \"2.5\" was read as 2% (a whole percentage from 1 to 100 is expected)\n"},
      {{"a.zdx", "mail", "-Z"},
       {"mail", "-Z"},
       "velkest: two paths given: \"mail\" is used, \"a.zdx\" is ignored\n"},
      {{"-a", "never-read.csv", "-i", "list.txt", "-Z"},
       {"-i", "list.txt", "-Z"},
       "velkest: -i and -a both given: the -i list is scanned, -a \"never-read.csv\" is "
       "ignored\n"},
      {{"mail", "-i", "list.txt", "-Z"},
       {"-i", "list.txt", "-Z"},
       "velkest: the path \"mail\" is ignored: -i says what is read\n"},
      {{"-Z", "-o"}, {"-Z"}, "velkest: -o is the last word and names no file: it is ignored\n"},
      {{"-z"}, {"-h"}, "velkest: unknown option \"-z\": the usage follows\n"},
      {{"--"}, {"-h"}, "velkest: unknown option \"--\": the usage follows\n"},
      {{"--help"}, {"-h"}, ""},
  };
  for (const Case& c : cases) {
    RunResult r = run(c.args);
    RunResult same = run(c.same);
    // 1 % size picks the second word, or the first again for one-word cases such as "--".
    EXPECT_EQ(r.exitCode, same.exitCode) << c.args[0] << " " << c.args[1 % c.args.size()];
    EXPECT_EQ(r.out, same.out) << c.args[0] << " " << c.args[1 % c.args.size()];
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(same.err, "");
  }
}

// -o takes the next word even though it starts with a dash, so the report lands in a file named
// "-Z" and a note says so.
TEST_F(OptionNotesTest, FileNameThatLooksLikeAnOptionIsStillTheFileName) {
  RunResult r = run({"-o", "-Z"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "velkest: -o took \"-Z\" as its file name, not as an option\n");
  EXPECT_NE(work.read("-Z").find("Summary:"), std::string::npos);
}

// Only the .csv files in the work folder are counted; two -c still make one.
TEST_F(OptionNotesTest, RepeatedDataFileOptionWritesOneDataFile) {
  RunResult r = run({"-c", "-Z", "-c"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "velkest: -c given twice: one data file is written\n");
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(work.path())) {
    if (entry.path().extension() == ".csv") ++files;
  }
  EXPECT_EQ(files, 1u);
}

// The version goes to standard output alone, nothing to standard error.
TEST_F(OptionNotesTest, VersionAsAWholeWord) {
  RunResult r = run({"--version"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "velkest 1.5\n");
  EXPECT_EQ(r.err, "");
}

}  // namespace
