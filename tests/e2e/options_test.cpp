// The command line end to end: options, repeated and misplaced options, the four
// modes' precedence, sampling percentages, early ends and their exit statuses.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/e2e/e2e_server.h"
#include "tests/support/run_binary.h"
#include "tests/support/temp_dir.h"

namespace {

// The banner that opens a run's console output, beginning with a newline.
const char kTitle[] =
    "\nArvene Pellin Corvid Attachment and Object Service Estimator, Version 1.5\n";

class OptionsTest : public ServerTest {
 protected:
  void SetUp() override { MakeTestServer(data); }
  // The console report of a directory run without the histogram.
  static std::string directoryReportWithoutHistogram() {
    std::string full = Expected("directory_console.txt");
    // The histogram starts at a blank line followed by a rule of 78 '=' characters; the +1 keeps
    // the newline that ends the last summary line and drops the rest.
    return full.substr(0, full.find("\n\n" + std::string(78, '=')) + 1);
  }
};

// -v before the word and -c after it change nothing: each of these words prints the usage and
// exits 0.
TEST_F(OptionsTest, HelpAndUnknownOptionsPrintTheUsage) {
  for (const char* word : {"-h", "-H", "-z", "-", "-x", "-help"}) {
    RunResult r = run({"-v", word, "-c"});
    EXPECT_EQ(r.exitCode, 0) << word;
    EXPECT_EQ(r.out, Expected("usage.txt")) << word;
  }
  // The words after the usage are never examined: -c above made no data file.
  for (const auto& entry : std::filesystem::directory_iterator(work.path())) {
    // rfind with position 0 is a prefix test: no file starting with VELKEST_ may exist, so -c
    // wrote no data file.
    EXPECT_NE(entry.path().filename().string().rfind("VELKEST_", 0), 0u) << entry.path();
  }
}

// Only the second character counts, so -verbose acts as -v and -Zap as -Z.
TEST_F(OptionsTest, OptionLetterIsTheSecondCharacterOnly) {
  RunResult r = run({"-verbose", "-Zap"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, Expected("directory_verbose.txt"));
}

TEST_F(OptionsTest, ZSuppressesOnlyTheHistogram) {
  RunResult r = run({"-Z"});
  EXPECT_EQ(r.out, directoryReportWithoutHistogram());
}

TEST_F(OptionsTest, OutputOptionAsLastWordIsIgnored) {
  RunResult r = run({"-Z", "-o"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, directoryReportWithoutHistogram());
}

// The usage goes into the -o file, while the console still shows the banner, the file note and the
// closing line.
TEST_F(OptionsTest, UsageAfterAnOutputFileGoesIntoIt) {
  RunResult r = run({"-o", "out.txt", "-q"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, std::string(kTitle) +
                       "Copyright (c) 2026 the velkest developers. Provided as is, without "
                       "warranty.\n\n\tWriting output to file out.txt\n\n"
                       "\t\nArvene VELK Estimator Complete.\n\n");
  EXPECT_EQ(work.read("out.txt"), Expected("usage.txt"));
}

// The first file is still truncated to empty, though only the second receives the report.
TEST_F(OptionsTest, RepeatedOutputOptionCreatesBothAndUsesTheLast) {
  work.write("first.txt", "old content\n");
  RunResult r = run({"-o", "first.txt", "-Z", "-o", "second.txt"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(work.read("first.txt"), "");
  EXPECT_NE(work.read("second.txt").find("Summary:"), std::string::npos);
}

// -i wins although the path and -a come first; the list also holds a missing file, a trailing
// space and a repeated name.
TEST_F(OptionsTest, ListModeWinsOverAnalyzerAndPositionalPath) {
  work.write("list.txt", "a.zdx\nmissing.zdx\nmail/b.zdx \nmail/b.zdx");
  work.write("never-read.csv", "this is not a data file\n");
  RunResult r = run({"mail", "-a", "never-read.csv", "-Z", "-i", "list.txt"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, Expected("list_run.txt"));
}

// b.zdx comes after the empty line and is never read.
TEST_F(OptionsTest, ListStopsAtAnEmptyLine) {
  work.write("list.txt", "a.zdx\n\nmail/b.zdx\n");
  RunResult r = run({"-Z", "-i", "list.txt"});
  EXPECT_NE(r.out.find("\na.zdx "), std::string::npos);
  EXPECT_EQ(r.out.find("mail/b.zdx"), std::string::npos);
}

// The list includes a missing database; two runs at 50% give identical output, matching the
// expected file.
TEST_F(OptionsTest, SampledListRunIsReproducibleAndFailedOpensTakeNoDraw) {
  work.write("list.txt", "a.zdx\nmissing.zdx\nmail/b.zdx\n");
  RunResult first = run({"-i", "list.txt", "-Z", "-p", "50"});
  EXPECT_EQ(first.out, Expected("list_sampled.txt"));
  RunResult again = run({"-i", "list.txt", "-Z", "-p", "50"});
  EXPECT_EQ(again.out, first.out);
}

TEST_F(OptionsTest, SamplingPercentages) {
  struct Case {
    std::vector<std::string> args;
    int percent;
    bool verbose;
  };
  // No value, 0, 101 and non-numbers fall back to 50; " 7x" gives 7; "-v" is not taken as the
  // value but as the verbose option; a final bare -p brings 10 back to 50.
  const Case cases[] = {
      {{"-p"}, 50, false},        {{"-p", "0"}, 50, false},    {{"-p", "101"}, 50, false},
      {{"-p", "abc"}, 50, false}, {{"-p", "65537"}, 1, false}, {{"-p", "100"}, 100, false},
      {{"-p", " 7x"}, 7, false},  {{"-p", "-v"}, 50, true},    {{"-p", "10", "-p"}, 50, false},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back("-Z");
    RunResult r = run(args);
    std::string heading = "Extrapolated Estimate based on " + std::to_string(c.percent) + "%";
    EXPECT_NE(r.out.find(heading), std::string::npos) << c.args[0] << " " << c.args.size();
    // "Attachments in " appears only in verbose output.
    EXPECT_EQ(r.out.find("Attachments in ") != std::string::npos, c.verbose);
  }
}

// At 100% nothing is marked skipped and both databases are counted.
TEST_F(OptionsTest, HundredPercentExaminesEveryDatabaseButStillDraws) {
  RunResult r = run({"-p", "100", "-Z"});
  EXPECT_EQ(r.out.find("...SKIPPED..."), std::string::npos);
  EXPECT_NE(r.out.find("     Total ZDX's:                                       2"),
            std::string::npos);
}

TEST_F(OptionsTest, UnopenableInputsEndTheRunWithAFailingStatus) {
  RunResult a = run({"-a", "nowhere.csv"});
  EXPECT_EQ(a.exitCode, 1);
  EXPECT_EQ(a.out, "Unable to open file nowhere.csv\n");

  // Even with the list missing, the -o file is created empty and the closing line is still
  // printed.
  RunResult i = run({"-o", "out.txt", "-i", "nowhere.txt"});
  EXPECT_EQ(i.exitCode, 1);
  EXPECT_EQ(i.out, "Unable to open file nowhere.txt\n\t\nArvene VELK Estimator Complete.\n\n");
  EXPECT_EQ(work.read("out.txt"), "");

  RunResult path = run({"no/such/dir"});
  EXPECT_EQ(path.exitCode, 1);
  EXPECT_NE(path.out.find("Error: unable to open no/such/dir: "), std::string::npos)
      << path.out;
  EXPECT_EQ(path.out.find("Summary:"), std::string::npos);
}

// Over-long names are refused rather than shortened: a refused -o file still leaves the report on
// the console with status 0, while a refused -a file or path ends with status 1.
TEST_F(OptionsTest, TooLongNamesAreRefusedNotCut) {
  std::string longName(300, 'n');
  RunResult o = run({"-Z", "-o", longName});
  EXPECT_EQ(o.exitCode, 0);
  EXPECT_EQ(o.out.rfind("Unable to open file " + longName + "\n", 0), 0u);
  EXPECT_NE(o.out.find("Summary:"), std::string::npos);

  RunResult a = run({"-a", longName});
  EXPECT_EQ(a.exitCode, 1);
  EXPECT_EQ(a.out, "Unable to open file " + longName + "\n");

  RunResult path = run({std::string(400, 'p')});
  EXPECT_EQ(path.exitCode, 1);
  EXPECT_NE(path.out.find("input path is too long"), std::string::npos);
}

// Databases that fail to open are counted as skipped, yet the status stays 0.
TEST_F(OptionsTest, FailedDatabasesStillExitZero) {
  work.write("list.txt", "missing1.zdx\nmissing2.zdx\n");
  RunResult r = run({"-i", "list.txt", "-Z"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find("     Total DB's skipped due to errors:                  2\n"),
            std::string::npos);
}

}  // namespace

namespace {

TEST_F(OptionsTest, LostReportOutputFailsTheRun) {
  // Writes to /dev/full fail for lack of space, so the report is lost and the run must fail.
  RunResult full = run({"-Z", "-o", "/dev/full"});
  EXPECT_EQ(full.exitCode, 1);
  EXPECT_NE(full.err.find("velkest: error writing report file /dev/full"), std::string::npos)
      << full.err;

  RunSpec closed;
  // RunVelkest is called directly here, so the data folder and log are set by hand.
  closed.env = {{"ZDX_DATA_DIR", data.path().string()}, {"ZDX_LOG", "/dev/null"}};
  closed.closeStdout = true;
  RunResult r = RunVelkest(closed);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("velkest: error writing to standard output"), std::string::npos)
      << r.err;
}

}  // namespace

namespace {

TEST_F(OptionsTest, UnwritableServerLogRefusesTheTask) {
  RunSpec spec;
  spec.env = {{"ZDX_DATA_DIR", data.path().string()},
              {"ZDX_LOG", work.file("no/such/folder/server.log")}};
  RunResult r = RunVelkest(spec);
  // A log file in a folder that does not exist makes the run end with status 255 before any scan.
  EXPECT_EQ(r.exitCode, 255);
  // Only the runtime's status text, framed by blank lines; nothing was scanned.
  EXPECT_EQ(r.out.rfind("\r\n", 0), 0u) << r.out;
  // Two bytes at the start and four at the end make 6; more than 6 leaves at least one character
  // of status text between them.
  ASSERT_GT(r.out.size(), 6u);
  EXPECT_EQ(r.out.substr(r.out.size() - 4), "\r\n\r\n");
  EXPECT_NE(r.out.find("log"), std::string::npos) << r.out;
  // No banner was printed, so no part of the report began.
  EXPECT_EQ(r.out.find("Arvene"), std::string::npos);
}

}  // namespace
