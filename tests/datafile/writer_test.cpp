// The record writers: exact record text, the mended text fields, 32-bit values, the
// data file name, and detection of failed writes.
#include <regex>

#include "tests/datafile/datafile_fixture.h"

namespace {

class WriterTest : public DataFileTest {
 protected:
  void SetUp() override {
    DataFileTest::SetUp();
    gRunFiles.dataFile = tmpfile();
    ASSERT_NE(gRunFiles.dataFile, nullptr);
  }
  void TearDown() override {
    if (gRunFiles.dataFile != nullptr) fclose(gRunFiles.dataFile);
    DataFileTest::TearDown();
  }
  std::string written() {
    FILE* file = gRunFiles.dataFile;
    fflush(file);
    rewind(file);
    std::string text;
    char block[4096];
    size_t got;
    while ((got = fread(block, 1, sizeof block, file)) > 0) text.append(block, got);
    return text;
  }
};

TEST_F(WriterTest, WritesTheRecordsOfAListRunExactly) {
  snprintf(options_.databasePath, sizeof options_.databasePath, " ");
  options_.percent = 50;
  options_.flags = FLAG_SAMPLE;
  WriteHeaderRecord(options_);
  WriteDatabaseRecord("mail/user1.zdx", 20480, 1);
  WriteAttachmentRecord(attachment("report.pdf", 52427, 41230, 2));
  WriteAttachmentRecord(attachment("report.pdf", 52427, 41230, 2));
  WriteDatabaseRecord("mail/user2.zdx", 8192, 0);
  WriteFooterRecord(0);

  EXPECT_EQ(written(),
            "HEADR* *0*50*8\n"
            "DBASE*mail/user1.zdx*20480*1\n"
            "ATTMT*52437*report.pdf*10*52427*41230*2\n"
            "ATTMT*52437*report.pdf*10*52427*41230*2\n"
            "DBASE*mail/user2.zdx*8192*0\n"
            "FOOTR*0\n");
  EXPECT_FALSE(dataFileWriteFailed());
}

TEST_F(WriterTest, ThirtyTwoBitValuesAreWrittenAsSignedAndSixteenBitOnesUnsigned) {
  options_.minimumSize = 0x80000001u;
  options_.percent = 0xFFFF;
  options_.flags = 0xFFFF;
  WriteHeaderRecord(options_);
  WriteDatabaseRecord("db", 0xFFFFFFFFu, 0x80000000u);
  AttachmentEntry big = attachment("x", 0xFFFFFFFEu, 0x80000000u, 0xFFFF);
  WriteAttachmentRecord(big);  // the key wraps: 1 + 0xFFFFFFFE
  WriteFooterRecord(0x80000000u);

  EXPECT_EQ(written(),
            "HEADR* *-2147483647*65535*65535\n"
            "DBASE*db*-1*-2147483648\n"
            "ATTMT*-1*x*1*-2*-2147483648*65535\n"
            "FOOTR*-2147483648\n");
}

// Text that would break a record is mended; ordinary names are written as given.
TEST_F(WriterTest, TextFieldsAlwaysReadBackAsOneField) {
  struct Case {
    std::string text;
    std::string field;
  } cases[] = {
      {"plain name (1).doc", "plain name (1).doc"},
      {"a*b.txt", "a_b.txt"},
      {"two\r\nlines", "two__lines"},
      {"", " "},
      {std::string(255, 'n'), std::string(255, 'n')},
  };
  std::string expected;
  for (const Case& c : cases) {
    WriteAttachmentRecord(attachment(c.text.c_str(), 5, 7, 0));
    uint32_t key = static_cast<uint32_t>(c.text.size()) + 5;
    expected += "ATTMT*" + std::to_string(key) + "*" + c.field + "*" +
                std::to_string(c.text.size()) + "*5*7*0\n";
  }
  // Paths are the only texts that can be longer than 255 bytes; cut, not overrun.
  std::string longPath(256, 'p');
  longPath.replace(10, 1, "*");
  WriteDatabaseRecord(longPath.c_str(), 1, 1);
  expected += "DBASE*" + std::string(10, 'p') + "_" + std::string(244, 'p') + "*1*1\n";
  WriteHeaderRecord(options_);  // empty input path
  expected += "HEADR* *0*0*0\n";
  EXPECT_EQ(written(), expected);
}

TEST_F(WriterTest, NothingIsWrittenWithoutADataFile) {
  fclose(gRunFiles.dataFile);
  gRunFiles.dataFile = nullptr;
  WriteHeaderRecord(options_);
  WriteDatabaseRecord("db", 1, 1);
  WriteAttachmentRecord(attachment("a", 1, 1, 0));
  WriteFooterRecord(0);
  EXPECT_FALSE(dataFileWriteFailed());
}

TEST_F(WriterTest, FailedWritesAreReported) {
  fclose(gRunFiles.dataFile);
  gRunFiles.dataFile = fopen("/dev/full", "w");
  ASSERT_NE(gRunFiles.dataFile, nullptr);
  // A few records fit the stream's buffer: the footer's flush must still find out.
  WriteHeaderRecord(options_);
  WriteDatabaseRecord("db", 1, 1);
  EXPECT_FALSE(dataFileWriteFailed());
  WriteFooterRecord(0);
  EXPECT_TRUE(dataFileWriteFailed());

  // Many records fail while they are being written, before any footer.
  resetDataFileWriter();
  fclose(gRunFiles.dataFile);
  gRunFiles.dataFile = fopen("/dev/full", "w");
  ASSERT_NE(gRunFiles.dataFile, nullptr);
  for (int i = 0; i < 2000; ++i) WriteAttachmentRecord(attachment("name.doc", 1, 1, 0));
  EXPECT_TRUE(dataFileWriteFailed());
}

TEST(DataFileName, IsAFileNameMadeFromTheTime) {
  char name[128];
  MakeDataFileName(name, sizeof name);
  EXPECT_TRUE(std::regex_match(name, std::regex(R"(VELKEST_[^,*\\/:; ?<>|]+\.csv)"))) << name;
  EXPECT_NE(std::string(name).find_first_of("0123456789"), std::string::npos) << name;

  char small[10];
  MakeDataFileName(small, sizeof small);
  EXPECT_STREQ(small, std::string(name).substr(0, 9).c_str());
}

}  // namespace
