// The attachment data file end to end: the file a -c run writes, and a -a run over it
// reproducing the scan's rows and finding the duplicates the -c run could not.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/e2e/bad_input_support.h"
#include "tests/e2e/e2e_server.h"
#include "tests/support/run_binary.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zdx_fixture.h"
#include "tools/zdxwriter.h"

namespace fs = std::filesystem;

namespace {

// Adds a sparse object that brings the database's size to exactly `kb` kilobytes,
// given the sparse bytes it already holds.
void padToKilobytes(const std::string& path, uint32_t kb, uint64_t sparseBytes) {
  std::string error;
  auto writer = ZdxWriter::Open(path, &error);
  ASSERT_TRUE(writer) << error;
  uint32_t id = 0;
  ASSERT_TRUE(writer->AddObject(0, 1, nullptr, &id));
  ASSERT_TRUE(writer->Close());
  uint64_t fileBytes = fs::file_size(path);
  uint64_t padding = uint64_t{kb} * 1024 - fileBytes - sparseBytes;
  writer = ZdxWriter::Open(path, &error);
  ASSERT_TRUE(writer) << error;
  ASSERT_TRUE(writer->Exec("UPDATE objects SET stored_size = " + std::to_string(padding) +
                           " WHERE object_id = " + std::to_string(id)));
  ASSERT_TRUE(writer->Close());
  ASSERT_EQ(fs::file_size(path), fileBytes);
}

// The one VELKEST_*.csv file a -c run left in dir.
std::string findDataFile(const TempDir& dir) {
  std::string found;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    std::string name = entry.path().filename().string();
    if (name.rfind("VELKEST_", 0) == 0 && name.size() > 12 &&
        name.substr(name.size() - 4) == ".csv") {
      EXPECT_TRUE(found.empty()) << "two data files";
      found = name;
    }
  }
  return found;
}

class DataFileTest : public ServerTest {
 protected:
  void expectRoundTrip();
};

TEST_F(DataFileTest, SampledListRunWritesTheRecordsOfEachDatabase) {
  FixtureAttachment report;
  report.name = "report.pdf";
  report.fileSize = 52427;
  report.storedSize = 41230;
  report.compression = 2;
  FixtureNote note;
  note.attachments = {report, report};
  ASSERT_TRUE(MakeZdx(data.file("mail/user1.zdx"), {note}));
  ASSERT_TRUE(MakeZdx(data.file("mail/user2.zdx"), {}));
  padToKilobytes(data.file("mail/user1.zdx"), 20480, 2 * 41230);
  padToKilobytes(data.file("mail/user2.zdx"), 8192, 0);
  work.write("list.txt", "mail/user1.zdx\nmail/user2.zdx\n");

  // With 50% the generator draws 2 (examined) and then 52 (passed over).
  RunResult r = run({"-i", "list.txt", "-p", "50", "-c"});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  std::string name = findDataFile(work);
  ASSERT_FALSE(name.empty());
  EXPECT_EQ(work.read(name), "HEADR*" + fs::canonical(work.file("list.txt")).string() +
                                 "*0*50*8\n"
                                 "DBASE*mail/user1.zdx*20480*1\n"
                                 "ATTMT*52437*report.pdf*10*52427*41230*2\n"
                                 "ATTMT*52437*report.pdf*10*52427*41230*2\n"
                                 "DBASE*mail/user2.zdx*8192*0\n"
                                 "FOOTR*0\n");
  EXPECT_NE(r.out.find("Writing attachment data to file, " + name + ", for post processing\n"),
            std::string::npos);
  // Without duplicate detection the summary says so.
  EXPECT_NE(r.out.find("\n* VELK Estimates do not take into account duplicate files when run "
                       "with the -c\noption, use -a to analyze output to get more accurate "
                       "information.\n\n     Total Duplicate Attachments found:"
                       "               N/A"),
            std::string::npos)
      << r.out;
}

// Scans the server, collects it with -c, analyses the data file, and expects the
// analysis to reproduce the scan: title, rows, summary (duplicates included) and
// histogram, with the analyzer's opening and closing lines around the table.
void DataFileTest::expectRoundTrip() {
  ASSERT_EQ(run({"-o", "scan.txt"}).exitCode, 0);
  ASSERT_EQ(run({"-c", "-o", "collect.txt"}).exitCode, 0);
  std::string name = findDataFile(work);
  ASSERT_FALSE(name.empty());
  RunResult analyse = run({"-a", name, "-o", "analysis.txt"});
  ASSERT_EQ(analyse.exitCode, 0) << analyse.out;

  std::string scanned = work.read("scan.txt");
  std::string opening = "Analyzing input file name " + name + "\n";
  std::string closing = "\nThe VELK Estimator analyzer encountered 0 records with errors\n";
  size_t tableStart = scanned.find("\n          Database Name");
  size_t summaryStart = scanned.find("\nSummary:");
  ASSERT_NE(tableStart, std::string::npos);
  ASSERT_NE(summaryStart, std::string::npos);
  std::string expected = scanned.substr(0, tableStart) + opening +
                         scanned.substr(tableStart, summaryStart - tableStart) + closing +
                         scanned.substr(summaryStart);
  EXPECT_EQ(work.read("analysis.txt"), expected);
  // The -c run itself could not count duplicates.
  EXPECT_NE(work.read("collect.txt").find("found:               N/A"), std::string::npos);
}

TEST_F(DataFileTest, AnalysingTheFileReproducesTheScan) {
  MakeTestServer(data);
  expectRoundTrip();
}

TEST_F(DataFileTest, AnalysingAGeneratedServerFindsTheSameDuplicates) {
  RunSpec gen;
  gen.args = {"gen", data.file("server"), "--databases", "9",      "--attachments",
              "600", "--duplicates",      "35",          "--seed", "11"};
  RunResult made = RunZdx(gen);
  ASSERT_EQ(made.exitCode, 0) << made.err;
  data.write("server/.keep", "");  // not a database: ignored by the walk
  expectRoundTrip();
  EXPECT_NE(work.read("scan.txt").find("Total Duplicate Attachments found:"),
            std::string::npos);
}

TEST_F(DataFileTest, IndirectFileMergesServersAndFindsCrossServerDuplicates) {
  MakeTestServer(data);
  ASSERT_EQ(run({"-c", "-Z"}).exitCode, 0);
  std::string name = findDataFile(work);
  ASSERT_FALSE(name.empty());
  work.write("servers.ind", name + "\nmissing.csv\n" + name + "\n\nignored.csv\n");

  RunResult r = run({"-a", "servers.ind", "-Z"});
  // The missing file is reported on the console and the next one read; a server is
  // missing from the figures, which the exit status and standard error say.
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.out.find("Unable to open file missing.csv\n"), std::string::npos);
  EXPECT_EQ(r.err,
            "velkest: data file missing.csv named in servers.ind could not be opened: "
            "its databases are missing from the figures\n");
  // Both readings give rows; in the second every attachment is a duplicate of the
  // first server's, which only the run-wide figures show.
  EXPECT_NE(r.out.find("     Total Attachments found:                          10"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("     Total Duplicate Attachments found:                 7"),
            std::string::npos)
      << r.out;
  size_t rows = 0;
  for (size_t at = r.out.find("\na.zdx "); at != std::string::npos;
       at = r.out.find("\na.zdx ", at + 1))
    ++rows;
  EXPECT_EQ(rows, 2u);
}

TEST_F(DataFileTest, DataFileThatCannotBeCreatedFailsTheRun) {
  MakeTestServer(data);
  // The data file is made in the current directory: run where nothing can be created
  // (as nobody, since root creates files anywhere).
  work.write("locked/.keep", "");
  OpenToEveryone(data.path());
  fs::permissions(work.path(), fs::perms::others_exec, fs::perm_options::add);
  fs::permissions(work.file("locked"), fs::perms::owner_read | fs::perms::owner_exec |
                                           fs::perms::others_read | fs::perms::others_exec);
  RunSpec spec;
  spec.args = {"-c", "-Z"};
  spec.env = {{"ZDX_DATA_DIR", data.path().string()}, {"ZDX_LOG", "/dev/null"}};
  spec.cwd = work.file("locked");
  spec.unprivileged = true;
  RunResult r = RunVelkest(spec);
  fs::permissions(work.file("locked"), fs::perms::owner_all);
  EXPECT_EQ(r.out.rfind("Unable to open file VELKEST_", 0), 0u) << r.out << r.err;
  // The run goes on and reports, but the data asked for is missing.
  EXPECT_NE(r.out.find("Summary:"), std::string::npos);
  EXPECT_EQ(r.exitCode, 1);
}

}  // namespace
