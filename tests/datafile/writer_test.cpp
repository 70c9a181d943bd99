// The record writers: exact record text, the mended text fields, 32-bit values, the
// data file name, and detection of failed writes.
#include <regex>

#include "tests/datafile/datafile_fixture.h"

namespace {

class WriterTest : public DataFileTest {
 protected:
  void SetUp() override {
    DataFileTest::SetUp();
    ASSERT_NE(file_, nullptr);
  }
  ~WriterTest() override {
    if (file_ != nullptr) fclose(file_);
  }
  std::string written() {
    FILE* file = file_;
    fflush(file);
    rewind(file);
    std::string text;
    char block[4096];
    size_t got;
    while ((got = fread(block, 1, sizeof block, file)) > 0) text.append(block, got);
    return text;
  }
  FILE* file_ = tmpfile();
  DataFileWriter writer{file_};
};

TEST_F(WriterTest, WritesTheRecordsOfAListRunExactly) {
  writer.WriteHeaderRecord(" ", 0, 50, FLAG_SAMPLE);
  writer.WriteDatabaseRecord("mail/user1.zdx", 20480, 1);
  writer.WriteAttachmentRecord(attachment("report.pdf", 52427, 41230, 2));
  writer.WriteAttachmentRecord(attachment("report.pdf", 52427, 41230, 2));
  writer.WriteDatabaseRecord("mail/user2.zdx", 8192, 0);
  writer.WriteFooterRecord(0);

  EXPECT_EQ(written(),
            "HEADR* *0*50*8\n"
            "DBASE*mail/user1.zdx*20480*1\n"
            "ATTMT*52437*report.pdf*10*52427*41230*2\n"
            "ATTMT*52437*report.pdf*10*52427*41230*2\n"
            "DBASE*mail/user2.zdx*8192*0\n"
            "FOOTR*0\n");
  EXPECT_FALSE(writer.failed());
}

TEST_F(WriterTest, ThirtyTwoBitValuesAreWrittenAsSignedAndSixteenBitOnesUnsigned) {
  writer.WriteHeaderRecord("", 0x80000001u, 0xFFFF, 0xFFFF);
  writer.WriteDatabaseRecord("db", 0xFFFFFFFFu, 0x80000000u);
  AttachmentEntry big = attachment("x", 0xFFFFFFFEu, 0x80000000u, 0xFFFF);
  writer.WriteAttachmentRecord(big);  // the key wraps: 1 + 0xFFFFFFFE
  writer.WriteFooterRecord(0x80000000u);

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
    writer.WriteAttachmentRecord(attachment(c.text.c_str(), 5, 7, 0));
    uint32_t key = static_cast<uint32_t>(c.text.size()) + 5;
    expected += "ATTMT*" + std::to_string(key) + "*" + c.field + "*" +
                std::to_string(c.text.size()) + "*5*7*0\n";
  }
  // Paths are the only texts that can be longer than 255 bytes; cut, not overrun.
  std::string longPath(256, 'p');
  longPath.replace(10, 1, "*");
  writer.WriteDatabaseRecord(longPath.c_str(), 1, 1);
  expected += "DBASE*" + std::string(10, 'p') + "_" + std::string(244, 'p') + "*1*1\n";
  writer.WriteHeaderRecord("", 0, 0, 0);  // empty input path
  expected += "HEADR* *0*0*0\n";
  EXPECT_EQ(written(), expected);
}

TEST_F(WriterTest, FailedWritesAreReported) {
  FILE* full = fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  // A few records fit the stream's buffer: the footer's flush must still find out.
  DataFileWriter buffered(full);
  buffered.WriteHeaderRecord("", 0, 0, 0);
  buffered.WriteDatabaseRecord("db", 1, 1);
  EXPECT_FALSE(buffered.failed());
  buffered.WriteFooterRecord(0);
  EXPECT_TRUE(buffered.failed());
  fclose(full);

  // Many records fail while they are being written, before any footer.
  full = fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  DataFileWriter many(full);
  for (int i = 0; i < 2000; ++i) many.WriteAttachmentRecord(attachment("name.doc", 1, 1, 0));
  EXPECT_TRUE(many.failed());
  fclose(full);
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
