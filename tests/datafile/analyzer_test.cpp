// The analyzer: malformed records, read-back of written files, 32-bit values, the
// verbose listing, and indirect files with duplicates across files.
#include "datafile/record_fields.h"
#include "estimate/catalogue.h"
#include "tests/datafile/datafile_fixture.h"
#include "tests/datafile/malformed_cases.h"

namespace {

class MalformedRecords : public DataFileTest,
                         public ::testing::WithParamInterface<MalformedCase> {};

// Each table case is written to in.csv and read by the fixture's reader. The rows come from the
// captured console and the counts from the counting sink, so one case checks both the report and
// the totals.
TEST_P(MalformedRecords, AreCountedAndNeverStopTheReading) {
  const MalformedCase& c = GetParam();
  analyzeText(c.content);
  EXPECT_EQ(reader_.recordErrors(), c.errors);
  EXPECT_EQ(tableRows(), c.rows);
  EXPECT_EQ(totals().all.attachmentCount, c.attachments);
  EXPECT_EQ(totals().all.duplicateCount, c.duplicates);
  EXPECT_EQ(totals().consideredDatabases, c.considered);
  EXPECT_EQ(reportedErrorCount(totals()), c.footerCount);
  EXPECT_EQ(headers_.percent, c.percent);
  EXPECT_EQ(counting_.database().catalogue.size(), 0u);  // every file ends with a clean record
}

INSTANTIATE_TEST_SUITE_P(Reader, MalformedRecords, ::testing::ValuesIn(MalformedCases()),
                         [](const ::testing::TestParamInfo<MalformedCase>& info) {
                           return info.param.label;
                         });

// Records and long lines that straddle the reader's block boundaries are read whole.
TEST_F(DataFileTest, AFileLargerThanTheReadBlockIsReadRecordByRecord) {
  // The content is one database followed by 60000 attachment records with distinct names, so there
  // are no duplicates. Each record's second field is the name length plus the file size 7.
  std::string content = "DBASE*big*1*1\n";
  const int records = 60000;
  int longLines = 0;
  for (int i = 0; i < records; ++i) {
    std::string name = "file" + std::to_string(i) + ".doc";
    content += "ATTMT*" + std::to_string(name.size() + 7) + "*" + name + "*" +
               std::to_string(name.size()) + "*7*2048*1\n";
    // Indices 0, 997, … up to 59820 give 61 lines of 451 bytes, so 122 errors are expected, at
    // offsets that vary across the read blocks.
    if (i % 997 == 0) {
      content += std::string(450, 'x') + "\n";  // two pieces, two errors
      ++longLines;
    }
  }
  analyzeText(content);
  // Records run from 30 to 35 bytes. With the long lines that is about 2.1 million bytes, more
  // than 2 MiB.
  EXPECT_GT(content.size(), size_t{2} << 20);
  EXPECT_EQ(totals().all.attachmentCount, static_cast<uint32_t>(records));
  EXPECT_EQ(totals().all.duplicateCount, 0u);
  EXPECT_EQ(reader_.recordErrors(), static_cast<uint32_t>(2 * longLines));
  EXPECT_EQ(tableRows(), (std::vector<std::string>{"big|60000|0"}));
}

// Leading blanks are skipped, an optional sign is taken, and digits are read up to the first other
// character; only the low 32 bits are kept. So "-1" gives 0xFFFFFFFF and "4294967297" (2^32 + 1)
// gives 1. Text without digits, or a blank after the sign, gives 0 rather than an error.
TEST(RecordNumbers, ConvertLenientlyAndKeep32Bits) {
  struct {
    const char* text;
    uint32_t value;
  } cases[] = {{"  42", 42},
               {"-1", 0xFFFFFFFFu},
               {"-2147483648", 0x80000000u},
               {"+7x", 7},
               {"abc", 0},
               {"", 0},
               {"4294967297", 1},
               {"12\r\n", 12},
               {"- 5", 0},
               {"99999999999999999999999", 0xF67FFFFFu}};
  for (const auto& c : cases) {
    EXPECT_EQ(ParseRecordNumber(c.text), c.value) << c.text;
  }
}

// The header asks for sampling at 50 percent. The second database record ends in 0, so it prints
// SKIPPED and adds its 8192 KB to the passed-over and total sizes (20480 + 8192 = 28672) but not
// to sizeKb.
TEST_F(DataFileTest, AWrittenFileReadsBackWithItsDuplicates) {
  std::string path = dir_.file("run.csv");
  FILE* out = fopen(path.c_str(), "w");
  ASSERT_NE(out, nullptr);
  DataFileWriter writer(out);
  writer.WriteHeaderRecord(" ", 0, 50, FLAG_SAMPLE);
  writer.WriteDatabaseRecord("mail/user1.zdx", 20480, 1);
  writer.WriteAttachmentRecord(attachment("report.pdf", 52427, 41230, 2));
  writer.WriteAttachmentRecord(attachment("report.pdf", 52427, 41230, 2));
  writer.WriteDatabaseRecord("mail/user2.zdx", 8192, 0);
  writer.WriteFooterRecord(2);
  fclose(out);

  FILE* file = fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  reader_.AnalyzeDataFile(file);
  fclose(file);

  // The 13-column name field shows the last 13 characters of the 14-character path, so the leading
  // "m" is dropped.
  EXPECT_EQ(tableRows(),
            (std::vector<std::string>{"ail/user1.zdx|2|1", "ail/user2.zdx|SKIPPED"}));
  EXPECT_EQ(headers_.percent, 50);
  EXPECT_EQ(reader_.recordErrors(), 0u);
  EXPECT_EQ(totals().all.attachmentCount, 2u);
  EXPECT_EQ(totals().all.duplicateCount, 1u);
  // The duplicate's stored size of 41230 bytes gives 40 KB, with the remainder dropped.
  EXPECT_EQ(totals().all.duplicateKb, 40u);
  EXPECT_EQ(totals().all.sizeKb, 20480u);
  EXPECT_EQ(totals().analysedDatabases, 1u);
  EXPECT_EQ(totals().passedOverDatabases, 1u);
  EXPECT_EQ(totals().passedOverKb, 8192u);
  EXPECT_EQ(totals().totalDatabaseKb, 28672u);
  EXPECT_EQ(reportedErrorCount(totals()), 2u);
}

TEST_F(DataFileTest, ValuesOfTwoToThe31AndMoreRoundTrip) {
  std::string path = dir_.file("big.csv");
  FILE* out = fopen(path.c_str(), "w");
  ASSERT_NE(out, nullptr);
  DataFileWriter writer(out);
  // Header values are read back unchanged: percent 0xFFFF is kept although -p allows only 1..100.
  writer.WriteHeaderRecord("", 0x80000001u, 0xFFFF, 0);
  writer.WriteDatabaseRecord("db", 0x90000000u, 1);
  AttachmentEntry written = attachment("huge.iso", 0xFFFFFFFCu, 0x80000000u, 0xFFFF);
  writer.WriteAttachmentRecord(written);
  fclose(out);

  FILE* file = fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  reader_.AnalyzeDataFile(file);
  fclose(file);

  EXPECT_EQ(headers_.minimumSize, 0x80000001u);
  EXPECT_EQ(headers_.percent, 0xFFFF);
  EXPECT_EQ(totals().totalDatabaseKb, 0x90000000u);
  std::vector<AttachmentEntry> walked;
  catalogueWalk(totals().all.catalogue, CATALOGUE_WALK_ALL,
                [&](const AttachmentEntry& entry) { walked.push_back(entry); });
  ASSERT_EQ(walked.size(), 1u);
  EXPECT_EQ(walked[0].key, 4u);  // 8 + 0xFFFFFFFC wraps
  EXPECT_STREQ(walked[0].name, "huge.iso");
  EXPECT_EQ(walked[0].nameLength, 8u);
  EXPECT_EQ(walked[0].fileSize, 0xFFFFFFFCu);
  EXPECT_EQ(walked[0].storedSize, 0x80000000u);
  EXPECT_EQ(walked[0].compressionType, 0xFFFF);
}

// With -v, a database's attachments are listed under its heading before that database's table row.
TEST_F(DataFileTest, VerboseRunsListEachDatabaseBeforeItsRow) {
  run_.settings.flags = FLAG_VERBOSE;
  analyzeText("DBASE*db1*10*1\n" + kAttA);
  std::string text = consoleText();
  size_t heading = text.find("Attachments in db1\n");
  size_t entry = text.find("a.doc");
  size_t row = text.find("\ndb1 ");
  ASSERT_NE(heading, std::string::npos) << text;
  ASSERT_NE(row, std::string::npos) << text;
  EXPECT_LT(heading, entry);
  EXPECT_LT(entry, row);
}

// This sets the list file as the analyzer input with FLAG_INDIRECT, so RunAnalysis reads each
// named data file in turn. The handle is closed and cleared afterwards.
class IndirectFileTest : public DataFileTest {
 protected:
  // Runs the analysis over an indirect file with the given lines.
  void runIndirect(const std::string& list) {
    dir_.write("files.ind", list);
    RunFiles& files = run_.files;
    snprintf(files.analyzerPath, sizeof files.analyzerPath, "%s",
             dir_.file("files.ind").c_str());
    files.analyzerInput = fopen(files.analyzerPath, "r");
    ASSERT_NE(files.analyzerInput, nullptr);
    run_.settings.flags |= FLAG_INDIRECT;
    RunAnalysis(run_);
    fclose(files.analyzerInput);
    files.analyzerInput = nullptr;
  }
  std::string dataFile() {
    // The data file holds a.doc twice and bb.doc once, so each reading gives 3 attachments, 1
    // duplicate and a footer count of 3.
    dir_.write("a.csv",
               "HEADR* *0*0*0\nDBASE*db1*10*1\n" + kAttA + kAttA + kAttB + "FOOTR*3\n");
    return dir_.file("a.csv");
  }
};

// The data file is listed twice around a missing one. The missing file only prints "Unable to open
// file" and the list goes on. Run-wide, the 6 attachments carry 2 names, so 6 - 2 = 4 duplicates.
TEST_F(IndirectFileTest, ReadsEveryListedFileIntoOneCatalogue) {
  std::string a = dataFile();
  std::string missing = dir_.file("missing.csv");
  // CR LF line ends; the last line has no line end at all.
  runIndirect(a + "\r\n" + missing + "\r\n" + a);

  std::string text = consoleText();
  EXPECT_EQ(text.rfind("Analyzing input file name " + dir_.file("files.ind") + "\n", 0), 0u)
      << text;
  EXPECT_NE(text.find("Unable to open file " + missing + "\n"), std::string::npos) << text;
  const std::string closing =
      "\nThe VELK Estimator analyzer encountered 0 records with errors\n";
  ASSERT_GE(text.size(), closing.size());
  EXPECT_EQ(text.substr(text.size() - closing.size()), closing);

  // Each row counts only its own database's duplicates; the run counts them all.
  EXPECT_EQ(tableRows(), (std::vector<std::string>{"db1|3|1", "db1|3|1"}));
  EXPECT_EQ(totals().all.attachmentCount, 6u);
  EXPECT_EQ(totals().all.duplicateCount, 4u);
  EXPECT_EQ(totals().all.analysed, 1u);
  EXPECT_EQ(reportedErrorCount(totals()), 6u);  // FOOTR 3 of each reading
  EXPECT_EQ(totals().consideredDatabases, 2u);
}

// An empty line stops the list: of the four names only the first is read, giving one row.
TEST_F(IndirectFileTest, AnEmptyLineEndsTheList) {
  std::string a = dataFile();
  runIndirect(a + "\n\n" + a + "\n" + a + "\r\n\r\n" + a + "\n");
  EXPECT_EQ(tableRows(), (std::vector<std::string>{"db1|3|1"}));
}

TEST_F(IndirectFileTest, AnEmptyLineWithCrLfEndsTheList) {
  std::string a = dataFile();
  // The CR of an empty CR LF line does not make it a name; the list stops there all the same.
  runIndirect(a + "\r\n\r\n" + a + "\r\n");
  EXPECT_EQ(tableRows(), (std::vector<std::string>{"db1|3|1"}));
}

// A 255-character name fails to open and is reported whole, and reading continues with the next
// line.
TEST_F(IndirectFileTest, ALongLineIsReadInPiecesAndDoesNotEndTheList) {
  std::string a = dataFile();
  std::string longName(255, 'z');
  runIndirect(longName + "\n" + a + "\n");
  std::string text = consoleText();
  EXPECT_NE(text.find("Unable to open file " + longName + "\n"), std::string::npos) << text;
  EXPECT_EQ(tableRows(), (std::vector<std::string>{"db1|3|1"}));
}

// The footers add up to 3 + 3 = 6, but only the first file's header sets the percent (20, not 70).
// Files without DBASE records give no rows.
TEST_F(DataFileTest, FooterCountsAddUpOverFilesAndAHeaderIsTakenOnce) {
  analyzeText("HEADR* *0*20*8\nFOOTR*3\n", "one.csv");
  analyzeText("HEADR* *0*70*8\nFOOTR*3\n", "two.csv");
  EXPECT_EQ(reportedErrorCount(totals()), 6u);
  EXPECT_EQ(headers_.percent, 20);
  EXPECT_TRUE(tableRows().empty());
}

}  // namespace
