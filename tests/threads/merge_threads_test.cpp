// The merge (-a) on several threads gives the same bytes as on one: the report, the
// listing, the figures document and the exit status, over generated and hostile data
// files, several files through a list, and content matching; and a read error midway
// ends the reading at the same record whatever the number of threads.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "datafile/analyzer.h"
#include "sinks/counting_sink.h"
#include "tests/support/failing_file.h"
#include "tests/support/run_binary.h"
#include "tests/support/temp_dir.h"

namespace {

const char* const kThreadCounts[] = {"2", "8"};

// Records enough for many read-ahead blocks, with duplicates near and far, and the
// damage a data file can hold: attachments before any database, broken records, a line
// longer than a block without a newline, NUL bytes, CR LF and unknown record types.
std::string hostileDataFile() {
  std::string text = "ATTMT*9*early.doc*4*5*2048*0\nHEADR*hostile*0*100*0\n";
  for (int d = 0; d < 40; ++d) {
    if (d == 7) text += "DBASE*broken\n";
    if (d == 11) text += std::string(1536 * 1024, 'x');  // no newline for 1.5 MB
    if (d == 12) text += "\nATTMT*1*" + std::string(450, 'n') + "*1*1*70000*2\n";
    text += "DBASE*mail/db" + std::to_string(d) + ".zdx*" + std::to_string(1000 + d) + "*" +
            (d % 9 == 5 ? "0" : "1") + (d % 4 == 0 ? "\r\n" : "\n");
    for (int a = 0; a < 2500; ++a) {
      const int n = (a * 7 + d * 13) % 1800;  // repeats inside and across databases
      text += "ATTMT*" + std::to_string(n + 100) + "*file" + std::to_string(n) + ".pdf*" +
              std::to_string(n % 50) + "*" + std::to_string(100 + n) + "*" +
              std::to_string(1000 + n * 37) + "*" + std::to_string(n % 5) + "\n";
      if (a == 100) text += "ATTMT*1*two*fields\n";
      if (a == 200) text += std::string("ATTMT*5*nul\0led.doc*1*4*3000*1\n", 31);
      if (a == 300) text += "WHAT*is*this\n\n";
    }
  }
  return text + "FOOTR*3\n";
}

// The same file with content digests on some records, one of them malformed.
std::string digestDataFile() {
  std::string text = "HEADR*digests*0*100*0\n";
  for (int d = 0; d < 6; ++d) {
    text += "DBASE*db" + std::to_string(d) + "*10*1\n";
    for (int a = 0; a < 3000; ++a) {
      const int content = (a * 3 + d) % 1700;
      char digest[65];
      std::snprintf(digest, sizeof digest, "%064x", content);
      text += "ATTMT*" + std::to_string(a % 200) + "*name" + std::to_string(a + d) + ".bin*9*" +
              std::to_string(a % 200) + "*" + std::to_string(4096 + content) + "*1*" +
              (a == 17 ? std::string("not-hex") : std::string(digest)) + "\n";
    }
  }
  return text + "FOOTR*0\n";
}

class MergeThreads : public ::testing::Test {
 protected:
  TempDir work;

  RunResult merge(const std::vector<std::string>& args, const std::string& threads,
                  std::map<std::string, std::string> env = {}) {
    RunSpec spec;
    spec.cwd = work.path().string();
    spec.args = args;
    env["VELKEST_THREADS"] = threads;
    env["ZDX_LOG"] = "server.log";
    spec.env = env;
    spec.timeoutSeconds = 300;
    return RunVelkest(spec);
  }

  // Every thread count gives the one-thread run's output, byte for byte.
  void expectSameOutput(const std::vector<std::string>& args,
                        const std::map<std::string, std::string>& env = {}) {
    const RunResult one = merge(args, "1", env);
    ASSERT_FALSE(one.out.empty()) << one.err;
    for (const char* threads : kThreadCounts) {
      SCOPED_TRACE(std::string("threads ") + threads);
      const RunResult many = merge(args, threads, env);
      EXPECT_EQ(many.exitCode, one.exitCode);
      EXPECT_EQ(many.out, one.out);
      EXPECT_EQ(many.err, one.err);
    }
  }

  // The figures document without its date, which differs from run to run.
  std::string figuresWithoutDate(const std::string& name) {
    std::string json = work.read(name);
    const size_t at = json.find("\"date\"");
    if (at != std::string::npos) json.erase(at, json.find('\n', at) - at);
    return json;
  }
};

TEST_F(MergeThreads, AGeneratedServersDataFileGivesTheSameReportAndListing) {
  RunSpec gen;
  gen.args = {"gen",  work.file("server"), "--databases", "8",      "--attachments",
              "4000", "--duplicates",      "40",          "--seed", "5"};
  ASSERT_EQ(RunZdx(gen).exitCode, 0);
  RunSpec scan;
  scan.cwd = work.path().string();
  scan.env = {{"ZDX_DATA_DIR", work.file("server")}, {"ZDX_LOG", "server.log"}};
  scan.args = {"-c", "-o", "scan.txt"};
  ASSERT_EQ(RunVelkest(scan).exitCode, 0);
  std::string dataFile;
  for (const auto& entry : std::filesystem::directory_iterator(work.path()))
    if (entry.path().filename().string().rfind("VELKEST_", 0) == 0) dataFile = entry.path();
  ASSERT_FALSE(dataFile.empty());

  expectSameOutput({"-a", dataFile, "-v"});
  expectSameOutput({"-a", dataFile, "-p", "30", "-Z"});
  // The figures document lists the most repeated attachments in catalogue order.
  const std::string one = (merge({"-a", dataFile}, "1", {{"VELKEST_JSON", "one.json"}}),
                           figuresWithoutDate("one.json"));
  for (const char* threads : kThreadCounts) {
    merge({"-a", dataFile}, threads, {{"VELKEST_JSON", "many.json"}});
    EXPECT_EQ(figuresWithoutDate("many.json"), one) << "threads " << threads;
  }
}

TEST_F(MergeThreads, DamagedFilesAListOfFilesAndContentMatchingGiveTheSameReport) {
  work.write("hostile.csv", hostileDataFile());
  work.write("digests.csv", digestDataFile());
  // A list: the hostile file, one that does not open, the digests, the hostile again.
  work.write("servers.ind", "hostile.csv\nmissing.csv\ndigests.csv\nhostile.csv\n");
  // Cut before its FOOTR record, in the middle of a line.
  const std::string hostile = hostileDataFile();
  work.write("cut.csv", hostile.substr(0, hostile.size() * 2 / 3 + 5));

  expectSameOutput({"-a", "hostile.csv", "-v"});
  expectSameOutput({"-a", "cut.csv"});
  expectSameOutput({"-a", "servers.ind", "-i", "-v"});
  expectSameOutput({"-a", "digests.csv", "-v"}, {{"VELKEST_MATCH", "content"}});
  expectSameOutput({"-a", "servers.ind", "-i"}, {{"VELKEST_MATCH", "content"}});
}

struct Figures {
  bool readWhole;
  uint32_t attachments, duplicates, databases, recordErrors;
  bool operator==(const Figures&) const = default;
};

Figures readFailingAt(const std::string& bytes, size_t failAfter, uint32_t threads) {
  FailingSource source{bytes, failAfter};
  FILE* file = OpenFailingFile(&source);
  CountingSink counting(true);
  counting.runStart(RunStart{RunMode::Analyzer, "data", "All"});
  DataFileReader reader(counting, nullptr, false, threads);
  const bool whole = reader.AnalyzeDataFile(file);
  fclose(file);
  const RunTotals& totals = counting.totals();
  return Figures{whole, totals.all.attachmentCount, totals.all.duplicateCount,
                 totals.analysedDatabases, reader.recordErrors()};
}

TEST(MergeThreadsReadError, AReadErrorEndsTheReadingAtTheSameRecord) {
  const std::string bytes = hostileDataFile();
  for (size_t failAfter : {size_t{0}, size_t{1000}, bytes.size() / 3, bytes.size() - 3}) {
    SCOPED_TRACE("fail after " + std::to_string(failAfter));
    const Figures one = readFailingAt(bytes, failAfter, 1);
    EXPECT_FALSE(one.readWhole);
    for (uint32_t threads : {2u, 8u}) EXPECT_EQ(readFailingAt(bytes, failAfter, threads), one);
  }
}

}  // namespace
