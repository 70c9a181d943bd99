// The summary block and the extrapolated estimate of sampled runs.
#include "report/summary.h"

#include <cmath>
#include <limits>
#include <string>

#include "report/extrapolation.h"
#include "tests/report/report_capture.h"

namespace {

// Each text gets a trailing newline, and the pieces are joined in order.
std::string lines(std::initializer_list<std::string> texts) {
  std::string block;
  for (const std::string& text : texts) block += text + "\n";
  return block;
}

class SummaryTest : public ReportTest {
 protected:
  // The text from the extrapolation heading on.
  std::string extrapolation() const {
    const std::string text = console();
    const size_t at = text.find("\n\nExtrapolated Estimate");
    return at == std::string::npos ? "" : text.substr(at);
  }

  // A sampled run: 1000000 KB reached, 300000 KB of it passed over (F = 0.7).
  void sampledRun() {
    view.flags = FLAG_SAMPLE;
    view.percent = 70;
    totals.consideredDatabases = 10;
    totals.passedOverDatabases = 4;
    totals.totalDatabaseKb = 1000000;
    totals.passedOverKb = 300000;
    DatabaseEstimate& all = totals.all;
    all.sizeKb = 700000;
    all.attachmentCount = 1234;
    all.candidateCount = 1234;
    all.duplicateCount = 234;
    all.storedKb = 300000;
    all.uniqueKb = 200000;
    all.duplicateKb = 100000;
  }

  SummaryView view{0, 0, false};
};

// 13107200 KB is 12.5 GB. 3145728 KB stored leaves 9961472 KB = 9.5 GB for the VELKified ZDXs, and
// 524288 KB of duplicates is 512.0 MB. Compression counts 0 to 2 print as None, Huffman and LZ1,
// and the fourth kind stays 0.
void fillMeasured(DatabaseEstimate& record, RunTotals& totals) {
  record.sizeKb = 13107200;  // 12.5 GB
  record.attachmentCount = 1234;
  record.candidateCount = 1234;
  record.duplicateCount = 234;
  record.storedKb = 3145728;
  record.duplicateKb = 524288;
  record.uniqueKb = 2621440;
  record.compressionCounts[0] = 1000;
  record.compressionCounts[1] = 200;
  record.compressionCounts[2] = 34;
  totals.analysedDatabases = 3;
  totals.failedDatabases = 1;
}

// The first two lines end right after their count, because those fields are placed with a
// terminator. The other lines keep their trailing blanks to 79 characters.
const std::string kFirstLines = lines({
    "     Total DB's analyzed:                               3",
    "     Total DB's skipped due to errors:                  1",
    padded("     Total Size of ZDX's Examined:                   12.5 GB"),
    padded("     Total Attachments found:                        1234"),
});

// 1000 store objects add 40000 bytes: 39 KB once the remainder is dropped, which still
// rounds to 2.5 GB on top of 2621440 KB.
const std::string kLastLines = lines({
    padded("     Estimated Size of VELKified ZDX's:               9.5 GB"),
    padded("     Estimate Size of VELK dir:                       2.5 GB"),
    padded("     Total Disk Savings:                            512.0 MB"),
    padded("     Compression Statistics:"),
    padded("       None:                                         1000"),
    padded("       Huffman:                                       200"),
    padded("       LZ1:                                            34"),
    padded("       Huffman on LZ1 servers:                          0"),
});

TEST_F(SummaryTest, MeasuredBlock) {
  DatabaseEstimate& all = totals.all;
  fillMeasured(all, totals);
  PrintSummary(out, BuildFigures(all, totals, buckets), view);
  EXPECT_EQ(console(),
            "\nSummary:\n" + kFirstLines +
                lines({padded("     Total Duplicate Attachments found:               234")}) +
                kLastLines);
}

TEST_F(SummaryTest, DataFileRunCannotCountDuplicates) {
  // With the data file open, the duplicate count is shown as N/A and a note about -c precedes it.
  view.dataFileOpen = true;
  DatabaseEstimate& all = totals.all;
  fillMeasured(all, totals);
  PrintSummary(out, BuildFigures(all, totals, buckets), view);

  EXPECT_EQ(console(),
            "\nSummary:\n" + kFirstLines +
                "\n* VELK Estimates do not take into account duplicate files when run with the "
                "-c\noption, use -a to analyze output to get more accurate information.\n\n" +
                lines({padded("     Total Duplicate Attachments found:               N/A")}) +
                kLastLines);
}

TEST_F(SummaryTest, SampledRunScalesByTheAnalysedShare) {
  sampledRun();
  // The two size lines print the totals themselves: 1000000 KB = 976.6 MB and 300000 KB = 293.0
  // MB.
  PrintSummary(out, BuildFigures(totals.all, totals, buckets), view);
  // F = 700000f / 1000000f = 0.699999988f. Each figure below is the float quotient:
  // 1234 / F = 1762.857 -> 1763; 234 / F = 334.29 -> 334;
  // (700000 - 300000) / F = 571428.5625 -> 571428 KB = 558.0 MB;
  // (200000 + 1000 * 40 / 1024) / F = 200039.0625 / F = 285770.09 -> 285770 KB = 279.1 MB;
  // 100000 / F = 142857.14 -> 142857 KB = 139.5 MB.
  EXPECT_EQ(extrapolation(),
            "\n\nExtrapolated Estimate based on 70% of the databases being analyzed:\n" +
                lines({
                    padded("     Total ZDX's:                                      10"),
                    padded("     Total skipped ZDX's:                               4"),
                    padded("     Size of all ZDX's:                             976.6 MB"),
                    padded("     Size of skipped ZDX's:                         293.0 MB"),
                    padded("     Extrapolated # of Attachments:                  1763"),
                    padded("     Extrapolated # of Duplicate Attachments:         334"),
                    padded("     Extrapolated Size of VELKified ZDX's:          558.0 MB"),
                    padded("     Extrapolated Size of VELK dir:                 279.1 MB"),
                    padded("     Extrapolated Disk Savings:                     139.5 MB"),
                }));
}

TEST_F(SummaryTest, ExtrapolatedFiguresAreFloatResults) {
  sampledRun();
  // The share is 700000 / 1000000 computed in float, which equals the float 0.7f exactly.
  const float share = analysedShare(1000000, 300000);
  EXPECT_EQ(share, 0.7f);
  // Counts are kept as float quotients, while the KB figures are truncated to whole kilobytes.
  const ExtrapolatedFigures figures = extrapolate(totals.all, share);
  EXPECT_EQ(figures.attachments, 1234.0f / 0.7f);
  EXPECT_EQ(figures.duplicates, 234.0f / 0.7f);
  EXPECT_EQ(figures.velkifiedKb, 571428u);
  EXPECT_EQ(figures.storeKb, 285770u);
  EXPECT_EQ(figures.savingsKb, 142857u);

  // Counts beyond 2^24 lose their last digit in single precision.
  totals.all.attachmentCount = 16777217;
  // Even with a share of 1, a count passes through float and rounds to the nearest representable
  // value.
  EXPECT_EQ(extrapolate(totals.all, 1.0f).attachments, 16777216.0f);
}

// When nothing is passed over the share is 1, so each figure equals the measured one apart from
// float rounding. VELKified is 5000 - 3000 = 2000 KB = 2.0 MB. Savings of 1000 KB stay in KB
// because they are under 1024.
TEST_F(SummaryTest, NothingPassedOverGivesTheMeasuredFigures) {
  view.flags = FLAG_SAMPLE;
  view.percent = 100;
  totals.totalDatabaseKb = 5000;
  DatabaseEstimate& all = totals.all;
  all.sizeKb = 5000;
  all.attachmentCount = 16777217;  // not exact in float: prints as 16777216
  all.duplicateCount = 17;
  all.candidateCount = 16777217;
  all.storedKb = 3000;
  all.uniqueKb = 2000;
  all.duplicateKb = 1000;
  PrintSummary(out, BuildFigures(all, totals, buckets), view);
  const std::string text = extrapolation();
  EXPECT_NE(text.find(padded("     Extrapolated # of Attachments:              16777216")),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(padded("     Extrapolated # of Duplicate Attachments:          17")),
            std::string::npos);
  EXPECT_NE(text.find(padded("     Extrapolated Size of VELKified ZDX's:            2.0 MB")),
            std::string::npos);
  EXPECT_NE(text.find(padded("     Extrapolated Disk Savings:                    1000.0 KB")),
            std::string::npos);
  // 16777216f - 17 = 16777199 objects; * 40 = 671087936f; / 1024 = 655359.3125;
  // + 2000 -> 657359 KB = 642.0 MB.
  EXPECT_NE(text.find(padded("     Extrapolated Size of VELK dir:                 642.0 MB")),
            std::string::npos);
}

// With no database space reached, or every database passed over, there is no share to
// divide by: the extrapolation repeats what was measured instead of printing inf or nan.
TEST_F(SummaryTest, UndefinedShareFallsBackToMeasuredFigures) {
  struct Case {
    uint32_t totalKb, passedOverKb, attachments;
    const char* expected;
  };
  const Case cases[] = {
      {0, 0, 12, "     Extrapolated # of Attachments:                    12"},
      {5000, 5000, 0, "     Extrapolated # of Attachments:                     0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.totalKb);
    // The records are shared by every case, so each case starts from a reset, and `before` marks
    // where its own output begins.
    resetEstimateState();
    const size_t before = console().size();
    view.flags = FLAG_SAMPLE;
    totals.totalDatabaseKb = c.totalKb;
    totals.passedOverKb = c.passedOverKb;
    // In both cases this leaves 0 KB analysed.
    totals.all.sizeKb = c.totalKb - c.passedOverKb;
    totals.all.attachmentCount = c.attachments;
    totals.all.candidateCount = c.attachments;
    PrintSummary(out, BuildFigures(totals.all, totals, buckets), view);
    const std::string text = console().substr(before);
    EXPECT_NE(text.find(padded(c.expected)), std::string::npos) << text;
    EXPECT_EQ(text.find("inf"), std::string::npos);
    EXPECT_EQ(text.find("nan"), std::string::npos);
  }
}

// Attachment space larger than the databases (only from a hand-made data file) must not
// wrap into a size near 4096 GB.
TEST_F(SummaryTest, VelkifiedSizeNeverWraps) {
  view.flags = FLAG_SAMPLE;
  // The share is (200 - 100) / 200 = 0.5. The 5000 KB stored exceeds the 100 KB analysed, so both
  // VELKified sizes are clamped to 0.0 KB.
  totals.totalDatabaseKb = 200;
  totals.passedOverKb = 100;
  totals.all.sizeKb = 100;
  totals.all.storedKb = 5000;
  PrintSummary(out, BuildFigures(totals.all, totals, buckets), view);
  const std::string text = console();
  EXPECT_NE(text.find(padded("     Estimated Size of VELKified ZDX's:               0.0 KB")),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(padded("     Extrapolated Size of VELKified ZDX's:            0.0 KB")),
            std::string::npos);
}

TEST_F(SummaryTest, LongCountKeepsItsFirstTwelveCharacters) {
  view.flags = FLAG_SAMPLE;
  totals.totalDatabaseKb = 1000000;
  // 4000000000 / 1e-6 is a 16-digit count, and the field keeps only its first 12 characters.
  totals.passedOverKb = 999999;  // F = 1e-6 in float
  totals.all.attachmentCount = 4000000000u;
  PrintSummary(out, BuildFigures(totals.all, totals, buckets), view);
  // 4e9f / 9.99999997e-07f = 3999999947964416 in float.
  EXPECT_NE(
      extrapolation().find(padded("     Extrapolated # of Attachments:          399999994796")),
      std::string::npos)
      << extrapolation();
}

TEST(ExtrapolationTest, ShareIsUsableOrOne) {
  // A total of 0, or a passed-over amount at or above the total, leaves no usable share, so 1 is
  // returned. With nothing passed over the share is exactly 1.
  EXPECT_EQ(analysedShare(0, 0), 1.0f);
  EXPECT_EQ(analysedShare(100, 100), 1.0f);  // everything passed over
  EXPECT_EQ(analysedShare(100, 150), 1.0f);  // wrapped counters: negative share
  EXPECT_EQ(analysedShare(100, 0), 1.0f);
  EXPECT_EQ(analysedShare(3000, 1000), 2000.0f / 3000.0f);
}

TEST(ExtrapolationTest, FloatToKilobytesTruncatesAndClamps) {
  const struct {
    float value;
    uint64_t expected;
  } cases[] = {
      {0.0f, 0},
      {3.99f, 3},
      {-1.0f, 0},
      {std::numeric_limits<float>::quiet_NaN(), 0},
      {std::numeric_limits<float>::infinity(), UINT64_MAX},
      {4294967296.0f, 4294967296u},  // sizes beyond 4 TB are kept
      {18446744073709551616.0f, UINT64_MAX},
      {18446742974197923840.0f, 18446742974197923840u},  // the largest float below 2^64
  };
  // NaN and negative values become 0. Infinity, and anything from 2^64 up, becomes UINT64_MAX.
  // Everything else is truncated toward zero.
  for (const auto& c : cases) EXPECT_EQ(truncateToUint64(c.value), c.expected) << c.value;
}

}  // namespace
