// BuildFigures: the figures every report reads, derived from the counting records
// without changing them, the same however often they are built, and printed the same.
#include "report/run_figures.h"

#include <cstring>
#include <string>

#include "report/histogram.h"
#include "report/summary.h"
#include "tests/report/report_capture.h"
#include "tests/support/entry_builder.h"

namespace {

AttachmentEntry attachment(const char* name, uint32_t storedSize) {
  return TestEntry(name, storedSize + 100, storedSize);
}

class RunFiguresTest : public ReportTest {
 protected:
  // Three attachments, one of them twice, in the run-wide record with the buckets.
  void countSome() {
    for (const char* name : {"a.pdf", "b.pdf", "a.pdf"})
      count(totals.all, attachment(name, 5000), true);
    count(totals.all, attachment("big.iso", 2'000'000), true);
    totals.all.sizeKb = 100;  // less than the attachment space: clamped below
    totals.analysedDatabases = 1;
  }
};

TEST_F(RunFiguresTest, BuildingReadsOnlyAndTwiceGivesTheSame) {
  countSome();
  const SizeBucketTable before = buckets;
  const RunFigures first = BuildFigures(totals.all, totals, buckets);
  const RunFigures second = BuildFigures(totals.all, totals, buckets);
  EXPECT_EQ(std::memcmp(&before, &buckets, sizeof buckets), 0);  // the counts untouched
  EXPECT_EQ(std::memcmp(&first.buckets, &second.buckets, sizeof first.buckets), 0);
  EXPECT_EQ(first.storeKb, second.storeKb);
  EXPECT_EQ(first.velkifiedKb, 0u);  // 100 KB of database, 1962 KB of attachments
  EXPECT_EQ(first.storeObjects, 3u);
  EXPECT_EQ(first.storeKb, 4u + 4u + 1953u);  // 120 bytes of overhead: 0 whole KB
  // From here: the attachments of at least each limit, and the distinct ones.
  EXPECT_EQ(first.buckets.rows[0].countFromHere, 4u);
  EXPECT_EQ(first.buckets.rows[0].uniqueCountFromHere, 3u);
  EXPECT_EQ(first.buckets.rows[2].countFromHere, 1u);

  // Printing reads the figures: twice the same text.
  PrintSummary(out, first, SummaryView{0, 0, false});
  PrintSizeHistogram(out, first);
  const std::string once = console();
  PrintSummary(out, first, SummaryView{0, 0, false});
  PrintSizeHistogram(out, first);
  EXPECT_EQ(console(), once + once);
}

TEST_F(RunFiguresTest, NoAttachmentSpaceHasNoSharesButItsFiles) {
  count(totals.all, attachment("tiny.txt", 100), true);
  count(totals.all, attachment("tiny.txt", 100), true);
  const RunFigures figures = BuildFigures(totals.all, totals, buckets);
  EXPECT_EQ(figures.attachmentSpaceKb, 0u);
  for (const SizeBucket& row : figures.buckets.rows) EXPECT_EQ(row.percent, 0.0f);
  EXPECT_EQ(figures.buckets.rows[0].countFromHere, 2u);
  EXPECT_EQ(figures.buckets.rows[0].uniqueCountFromHere, 1u);
  EXPECT_EQ(figures.storeObjects, 1u);
  PrintSizeHistogram(out, figures);
  EXPECT_EQ(console(), "");  // nothing to distribute
}

TEST_F(RunFiguresTest, ErrorsAreTheFourCountersTogether) {
  totals.failedDatabases = 1;
  totals.failedAttachments = 2;
  totals.damagedNotes = 3;
  totals.dataFileErrors = UINT32_MAX;  // wraps as the one counter did
  EXPECT_EQ(BuildFigures(totals.all, totals, buckets).reportedErrors, 5u);
}

}  // namespace
