// The size histogram: bar heights, shares, labels and the minimum-size table.
#include "report/histogram.h"

#include <string>

#include "report/histogram_parts.h"
#include "tests/report/report_capture.h"

namespace {

// The rule is 78 '=' characters followed by a newline.
const std::string kRule =
    "==============================================================================\n";

std::string repeat(const std::string& line, int times) {
  std::string block;
  for (int i = 0; i < times; ++i) block += line;
  return block;
}

class HistogramTest : public ReportTest {
 protected:
  // Only the raw counts are set here. Shares and the from-here sums come from BuildFigures.
  void setBucket(int row, uint32_t count, uint32_t kb, uint32_t uniqueKb) {
    buckets.rows[row].count = count;
    buckets.rows[row].kb = kb;
    buckets.rows[row].uniqueKb = uniqueKb;
  }
  // The line of the output that starts with prefix ("" when there is none).
  std::string lineStarting(const std::string& prefix) const {
    const std::string text = console();
    size_t at = text.find("\n" + prefix);
    if (at == std::string::npos) return "";
    ++at;
    return text.substr(at, text.find('\n', at) - at);
  }
};

TEST_F(HistogramTest, WholeReportWithDefaultLimits) {
  // 500, 250 and 250 KB of 1000 KB give shares of 50%, 25% and 25%. Row 0's from-here count is
  // 4567 + 123 + 3000 = 7690, and its unique space is 400 + 200 + 100 = 700 KB. Each line of the
  // minimum-size table pairs one bucket's from-here sums with the previous bucket's limit, and the
  // first line uses 0.
  totals.all.storedKb = 1000;
  setBucket(0, 4567, 500, 400);
  setBucket(1, 123, 250, 200);
  setBucket(2, 3000, 250, 100);

  const RunFigures figures = BuildFigures(totals.all, totals, buckets);
  PrintSizeHistogram(out, figures);

  // The largest count, 4567, is the full scale. Heights of 30, 1 and 19 give 11 lines with only
  // the first stack, 18 lines with the first and third, and then the bottom line, which shows
  // every count.
  const std::string onlyFirst = padded("| 4567 |" + std::string(69, ' ') + "|") + "\n";
  const std::string firstAndThird =
      padded("| 4567 |      | 3000 |                                                       |") +
      "\n";
  const std::string bottom =
      padded("| 4567 | 123  | 3000 |  0   |  0   |  0   |  0   |  0   |  0   |  0   |  0   |") +
      "\n";
  const std::string expected =
      "\n" + kRule +
      "|                 Size Distribution of All Attachments Found                 |\n" +
      kRule +
      // Full scale 4567: heights 30, 1, 19 and 1 lines.
      repeat(onlyFirst, 11) + repeat(firstAndThird, 18) + bottom +
      "|      |      |      |      |      |      |      |      |      |      |      |\n" +
      kRule +
      padded("|50.0% |25.0% |25.0% | 0.0% | 0.0% | 0.0% | 0.0% | 0.0% | 0.0% | 0.0% | 0.0% |") +
      "\n" + kRule +
      padded("| 4 KB | 8 KB |16 KB |32 KB |64 KB | 1 MB | 5 MB |20 MB |100 MB| 1 GB |> 1 GB|") +
      "\n" + kRule +
      "\n- Histogram shows the number of attachments contained in each bucket.\n"
      "- Percentages are the percent of total disk space of all attachments per bucket.\n"
      "VELK Minimum Size versus number of QBJ's and Disk Space: \n\n" +
      padded("  0.0 KB will result in      7690 .qbj files using   700.0 KB") + "\n" +
      padded("  4.0 KB will result in      3123 .qbj files using   300.0 KB") + "\n" +
      padded("  8.0 KB will result in      3000 .qbj files using   100.0 KB") + "\n" +
      padded(" 16.0 KB will result in         0 .qbj files using     0.0 KB") + "\n" +
      padded(" 32.0 KB will result in         0 .qbj files using     0.0 KB") + "\n" +
      padded(" 64.0 KB will result in         0 .qbj files using     0.0 KB") + "\n" +
      padded("  1.0 MB will result in         0 .qbj files using     0.0 KB") + "\n" +
      padded("  5.0 MB will result in         0 .qbj files using     0.0 KB") + "\n" +
      padded(" 20.0 MB will result in         0 .qbj files using     0.0 KB") + "\n" +
      padded("100.0 MB will result in         0 .qbj files using     0.0 KB") + "\n" + "\n\n";
  EXPECT_EQ(console(), expected);

  // 7690 is the sum of 4567, 123 and 3000, and 300 is the 200 + 100 KB of rows 1 and 2.
  EXPECT_EQ(figures.buckets.rows[0].countFromHere, 7690u);
  EXPECT_EQ(figures.buckets.rows[1].uniqueKbFromHere, 300u);
  EXPECT_EQ(figures.buckets.rows[0].percent, 50.0f);
  EXPECT_EQ(buckets.rows[0].countFromHere, 0u);  // the counts themselves are left alone

  // Sums are assigned, not added: figures built again print the same.
  const std::string first = console();
  PrintSizeHistogram(out, BuildFigures(totals.all, totals, buckets));
  EXPECT_EQ(console(), first + first);
}

TEST_F(HistogramTest, NoAttachmentSpacePrintsNothing) {
  // With no space there are no shares to draw, so even a count of 5 produces no output.
  setBucket(0, 5, 0, 0);  // attachments under 1 KB count but add no space
  PrintSizeHistogram(out, BuildFigures(totals.all, totals, buckets));
  EXPECT_EQ(console(), "");
}

TEST_F(HistogramTest, StackHeights) {
  const struct {
    // Zero still takes one line, the bottom line that shows the count, and the full scale takes
    // 30.
    uint32_t count, fullScale, lines;
  } cases[] = {
      {0, 20, 1},
      {1, 20, 1},
      {2, 20, 4},
      {10, 20, 16},
      {19, 20, 28},
      {20, 20, 30},
      {123, 4567, 1},
      {3000, 4567, 19},
      {4567, 4567, 30},
      // 100 x the scale does not fit 32 bits here; the height must not suffer.
      {25000000, 50000000, 16},
      {50000000, 50000000, 30},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(stackHeight(c.count, c.fullScale), c.lines) << c.count << " of " << c.fullScale;
  }
}

TEST_F(HistogramTest, SmallCountsUseFullScaleOfTwenty) {
  totals.all.storedKb = 100;
  setBucket(3, 10, 100, 100);
  // A largest count below 20 still charts against a full scale of 20.
  EXPECT_EQ(chartFullScale(buckets), 20u);
  PrintSizeHistogram(out, BuildFigures(totals.all, totals, buckets));
  const std::string cell =
      padded("|" + std::string(20, ' ') + "|  10  |" + std::string(48, ' ') + "|");
  const std::string text = console();
  size_t found = 0;
  // The search resumes one past each hit, so every occurrence is counted.
  for (size_t at = text.find(cell); at != std::string::npos; at = text.find(cell, at + 1))
    ++found;
  // A count of 10 out of 20 stands 16 lines tall.
  EXPECT_EQ(found, 15u);  // 16 lines, the bottom one also shows the empty buckets
}

TEST_F(HistogramTest, LargeCountShowsFirstSixDigits) {
  totals.all.storedKb = 2048;
  // The last bucket holds all the space, so its share is 100.0%, and its count of 1234567 is cut
  // to its first six digits.
  setBucket(10, 1234567, 2048, 2048);
  PrintSizeHistogram(out, BuildFigures(totals.all, totals, buckets));
  // The top line holds only the last bucket's cell.
  const std::string top = padded("|" + std::string(69, ' ') + "|123456|");
  EXPECT_EQ(lineStarting(top), top);
  EXPECT_EQ(
      lineStarting("|  0   |  0   |"),
      padded("|  0   |  0   |  0   |  0   |  0   |  0   |  0   |  0   |  0   |  0   |123456|"));
  EXPECT_EQ(
      lineStarting("| 0.0%"),
      padded("| 0.0% | 0.0% | 0.0% | 0.0% | 0.0% | 0.0% | 0.0% | 0.0% | 0.0% | 0.0% |100.0%|"));
}

TEST_F(HistogramTest, NegativeShareShowsAsZero) {
  // printShareLine reads the percent fields directly, so the test sets them by hand. A tiny
  // negative share prints as 0.0% rather than -0.0%, and 12.34 rounds to 12.3%.
  for (SizeBucket& bucket : buckets.rows) bucket.percent = 0.0f;
  buckets.rows[0].percent = -0.0001f;
  buckets.rows[1].percent = 12.34f;
  printShareLine(out, buckets);
  EXPECT_EQ(
      console(),
      padded("| 0.0% |12.3% | 0.0% | 0.0% | 0.0% | 0.0% | 0.0% | 0.0% | 0.0% | 0.0% | 0.0% |") +
          "\n");
}

TEST_F(HistogramTest, ConfiguredLimitsAppearInLabelsAndTable) {
  // The bucket labels come from the limits. A final limit of 0 gets labelled ">" followed by the
  // previous limit.
  for (int i = 0; i < 10; ++i) buckets.rows[i].limit = static_cast<uint32_t>(i + 1) * 1024;
  buckets.rows[10].limit = 0;
  totals.all.storedKb = 4096;
  setBucket(0, 10, 0, 0);
  setBucket(1, 1000, 1024, 1024);
  setBucket(2, 500, 3072, 1536);
  PrintSizeHistogram(out, BuildFigures(totals.all, totals, buckets));
  EXPECT_EQ(
      lineStarting("| 1 KB"),
      padded("| 1 KB | 2 KB | 3 KB | 4 KB | 5 KB | 6 KB | 7 KB | 8 KB | 9 KB |10 KB |>10 KB|"));
  // The 1.0 KB line takes row 1's from-here sums: 1000 + 500 files, and 1024 + 1536 = 2560 KB =
  // 2.5 MB.
  EXPECT_EQ(lineStarting("  1.0 KB"),
            padded("  1.0 KB will result in      1500 .qbj files using     2.5 MB"));
  EXPECT_EQ(lineStarting("  9.0 KB"),
            padded("  9.0 KB will result in         0 .qbj files using     0.0 KB"));
}

TEST_F(HistogramTest, MinimumSizeLineInGigabytes) {
  totals.all.storedKb = 2621440;
  setBucket(0, 10, 0, 0);
  // From row 1 on there are 1048576 + 1572864 = 2621440 KB, which prints as 2.5 GB.
  setBucket(1, 1000, 1048576, 1048576);
  setBucket(4, 500, 1572864, 1572864);
  PrintSizeHistogram(out, BuildFigures(totals.all, totals, buckets));
  EXPECT_EQ(lineStarting("  4.0 KB"),
            padded("  4.0 KB will result in      1500 .qbj files using     2.5 GB"));
}

}  // namespace
