// Attachment data files that are damaged or were never ours, read by the analyzer end
// to end: every malformed record kind, NUL bytes, CR-only line ends, a 10 MB line and
// numbers beyond 32 bits. The reading never stops, the closing line counts the bad
// records, the summary counts the good ones, and nothing is written.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/bad_input_support.h"

namespace {

constexpr size_t kPiece = 399;  // the longest record the reader takes at once

struct DataFileCase {
  const char* name;
  std::string content;
  int64_t errors;       // records with errors, the analyzer's closing line
  int64_t analyzed;     // DBASE records with analysed 1
  int64_t attachments;  // ATTMT records taken
  int64_t footerCount;  // FOOTR counts: "skipped due to errors"
  bool complete;        // ends with a FOOTR record; without one the run says so and fails
};

// A literal with its NUL bytes.
template <size_t N>
std::string withNuls(const char (&text)[N]) {
  return std::string(text, N - 1);
}

std::string tenMegabyteLine() { return "ATTMT*" + std::string(10u << 20, 'x') + "\n"; }

const DataFileCase kCases[] = {
    {"EveryMalformedRecordKind",
     "HEADR* *0\n"                  // a field short
     "DBASE*db1\n"                  // fields short
     "DBASE*db2*10*1\n"             // sound
     "ATTMT*14*a.doc*5*9\n"         // fields short
     "ATTMT*14*a.doc*5*9*2048*1\n"  // sound
     "FOOTR\n"                      // a type alone keeps its line end: no type
     "FOOTR*2\n"                    // sound
     "\n"                           // empty
     "*****\n"                      // no field at all
     "HELLO*1*2\n"                  // unknown type
     "DBASEX*db3*1*1\n"             // a type with more letters
     "ATTMT*a*b*c*d*e*f\n",         // no digits: zeros, not an error
     8, 1, 2, 2, true},
    {"NulBytes",
     withNuls("DBASE*db\0x*10*1\nATTMT*14*a\0.doc*5*9*2048*1\n\0\0\0\nDBASE*db*10*1\n"), 3, 1,
     0, 0, false},
    {"CrOnlyLineEnds",
     // One line: the DBASE record, whose last field reads as 1, and ignored extras.
     "DBASE*db*10*1\rATTMT*14*a.doc*5*9*2048*1\rFOOTR*1\r", 0, 1, 0, 0, false},
    {"TenMegabyteLine", "DBASE*db*10*1\n" + tenMegabyteLine() + "FOOTR*0\n",
     static_cast<int64_t>((tenMegabyteLine().size() + kPiece - 1) / kPiece), 1, 0, 0, true},
    {"NumbersBeyond32Bits",
     // Kept as their low 32 bits: 2^32 + 1024 KB is 1024 KB, and so on.
     "DBASE*db*4294968320*1\nATTMT*4294967310*a.doc*5*4294967305*4294969344*65539\n"
     "FOOTR*4294967299\n",
     0, 1, 1, 3, true},
};

class BadDataFile : public BadInputTest, public ::testing::WithParamInterface<DataFileCase> {};

TEST_P(BadDataFile, IsReadToTheEndAndAccountedFor) {
  const DataFileCase& c = GetParam();
  work.write("in.csv", c.content);
  TreeSnapshot before = SnapshotTree(work.path());
  RunResult r = runAs({"-Z", "-a", "in.csv"}, false);
  EXPECT_EQ(r.exitCode, c.complete ? 0 : 1) << r.err;
  EXPECT_EQ(r.err.find("data file in.csv is incomplete") != std::string::npos, !c.complete)
      << r.err;
  EXPECT_NE(
      r.out.find("analyzer encountered " + std::to_string(c.errors) + " records with errors\n"),
      std::string::npos)
      << r.out.substr(0, 2000);
  EXPECT_EQ(Analyzed(r.out), c.analyzed);
  EXPECT_EQ(Attachments(r.out), c.attachments);
  EXPECT_EQ(Skipped(r.out), c.footerCount);
  EXPECT_EQ(SnapshotTree(work.path()), before);
}

INSTANTIATE_TEST_SUITE_P(Records, BadDataFile, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DataFileCase>& info) {
                           return info.param.name;
                         });

TEST_F(BadInputTest, NumbersBeyond32BitsKeepTheirLow32Bits) {
  work.write("in.csv", std::string(kCases[4].content));
  RunResult r = runAs({"-Z", "-a", "in.csv"}, false);
  EXPECT_NE(r.out.find("Total Size of ZDX's Examined:                    1.0 MB"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(SummaryNumber(r.out, "Huffman on LZ1 servers:"), 1);
}

}  // namespace

// A database record's analysed number is kept as read, on every reader path (one
// thread, the threaded read-ahead, through a list): the totals count it as analysed
// when it is not 0, and the listing says "skipped" for each entry when it is not 1.
// A data file named DATA0.IND is read as the data file it is.
TEST_F(BadInputTest, AnalysedNumberIsKeptAsReadOnEveryReaderPath) {
  const std::string records =
      "HEADR* *0*30\n"
      "DBASE*zero.zdx*10*0\nATTMT*10*z.doc*5*9*2048*0\n"
      "DBASE*one.zdx*10*1\nATTMT*10*o.doc*5*9*2048*0\n"
      "DBASE*help.zdx*409069*2\nATTMT*10*h.doc*5*9*2048*0\n"
      "FOOTR*0\n";
  work.write("in.csv", records);
  work.write("DATA0.IND", records);
  work.write("files.ind", "in.csv\n");
  std::string first;
  for (const char* input : {"in.csv", "DATA0.IND", "files.ind"}) {
    for (const char* threads : {"1", "2"}) {
      RunSpec spec;
      spec.args = {"-v", "-Z", "-a", input};
      spec.env = {{"ZDX_DATA_DIR", data.path().string()},
                  {"ZDX_LOG", "/dev/null"},
                  {"VELKEST_THREADS", threads}};
      spec.cwd = work.path().string();
      RunResult r = RunVelkest(spec);
      SCOPED_TRACE(std::string(input) + " threads " + threads);
      ASSERT_EQ(r.exitCode, 0) << r.err;
      EXPECT_EQ(Analyzed(r.out), 2) << r.out;
      EXPECT_NE(r.out.find("\n\nDatabase zero.zdx skipped.\n"), std::string::npos) << r.out;
      EXPECT_NE(r.out.find("\n\nDatabase help.zdx skipped.\n"), std::string::npos) << r.out;
      EXPECT_EQ(r.out.find("Database one.zdx skipped."), std::string::npos) << r.out;
      // The same report on one thread and on two.
      if (std::string(threads) == "1")
        first = r.out;
      else
        EXPECT_EQ(r.out, first);
    }
  }
}
