// Counting rules of the records: kilobyte truncation, compression types, buckets, and
// the reset of records between databases and runs.
#include <gtest/gtest.h>

#include <cstring>

#include "estimate/records.h"
#include "tests/support/entry_builder.h"
#include "tests/support/estimate_state.h"

namespace {

// Keeps the tests to the name, sizes and compression type that matter; compression type defaults
// to 0, and any further TestEntry arguments keep their defaults.
AttachmentEntry attachment(const char* name, uint32_t fileSize, uint32_t storedSize,
                           uint16_t compressionType = 0) {
  return TestEntry(name, fileSize, storedSize, compressionType);
}

// gtest builds a new fixture for each test, so every test starts from a fresh EstimateState; the
// protected base lets the tests reach totals, database, buckets and the counting functions
// directly.
class CountingRules : public ::testing::Test, protected EstimateState {};

TEST_F(CountingRules, SubKilobyteAttachmentAddsToCountsOnly) {
  // With the run-wide record and true, the buckets are fed too, so row 0 counts an attachment that
  // truncates to 0 KB even though no kilobyte is added anywhere.
  count(totals.all, attachment("small.txt", 1023, 1023), true);
  const DatabaseEstimate& all = totals.all;
  EXPECT_EQ(all.attachmentCount, 1u);
  EXPECT_EQ(all.candidateCount, 1u);
  EXPECT_EQ(all.storedKb, 0u);
  EXPECT_EQ(all.uniqueKb, 0u);
  EXPECT_EQ(buckets.rows[0].count, 1u);
  EXPECT_EQ(buckets.rows[0].kb, 0u);
  EXPECT_EQ(buckets.rows[0].uniqueKb, 0u);
}

TEST_F(CountingRules, KilobytesAreTruncatedPerAttachmentBeforeSumming) {
  // 1536 + 1536 bytes is 3 KB, but each adds only 1.
  count(totals.all, attachment("a", 1, 1536), true);
  // Each 1536-byte attachment truncates to 1 KB on its own, so three of them sum to 3 KB stored
  // rather than 4.5.
  count(totals.all, attachment("b", 1, 1536), true);
  // Same name and sizes as the one before, so it counts as a repeat: unique stays 2 KB, duplicate
  // gets 1 KB, and stored still gets all three.
  count(totals.all, attachment("b", 1, 1536), true);  // duplicate
  const DatabaseEstimate& all = totals.all;
  EXPECT_EQ(all.storedKb, 3u);
  EXPECT_EQ(all.uniqueKb, 2u);
  EXPECT_EQ(all.duplicateKb, 1u);
  EXPECT_EQ(all.duplicateCount, 1u);
  EXPECT_EQ(buckets.rows[0].count, 3u);
  EXPECT_EQ(buckets.rows[0].kb, 3u);
  EXPECT_EQ(buckets.rows[0].uniqueKb, 2u);
}

TEST_F(CountingRules, CompressionTypesAboveThreeCountOnlyAsAttachments) {
  // Type 5 has no slot in compressionCounts and adds only to attachmentCount, while type 3 lands
  // in slot 3.
  count(database, attachment("x", 10, 10, 5), false);
  count(database, attachment("y", 10, 10, 3), false);
  EXPECT_EQ(database.attachmentCount, 2u);
  EXPECT_EQ(database.compressionCounts[0], 0u);
  EXPECT_EQ(database.compressionCounts[1], 0u);
  EXPECT_EQ(database.compressionCounts[2], 0u);
  EXPECT_EQ(database.compressionCounts[3], 1u);
}

TEST_F(CountingRules, PerDatabaseInsertionsLeaveTheBucketsAlone) {
  // With false, a 5000-byte attachment fills only the database record, and every bucket row stays
  // at zero.
  count(database, attachment("x", 10, 5000), false);
  for (const SizeBucket& row : buckets.rows) EXPECT_EQ(row.count, 0u);
}

TEST_F(CountingRules, SizesAtALimitFallIntoTheNextRow) {
  // Limits 1 to 10 are in KB: 1024 bytes is exactly 1 KB, so it lands in row 1, not row 0, and
  // 10240 bytes (10 KB) goes past the last limit into row 10.
  ASSERT_TRUE(applyLimits("1,2,3,4,5,6,7,8,9,10"));
  count(totals.all, attachment("a", 1, 1024), true);
  count(totals.all, attachment("b", 1, 10240), true);
  // 0xFFFFFFFF bytes truncates to 4194303 KB, which also lands in row 10.
  count(totals.all, attachment("c", 1, 0xFFFFFFFFu), true);
  EXPECT_EQ(buckets.rows[0].count, 0u);
  EXPECT_EQ(buckets.rows[1].count, 1u);
  EXPECT_EQ(buckets.rows[10].count, 2u);
  EXPECT_EQ(buckets.rows[10].kb, 10u + 4194303u);
}

TEST_F(CountingRules, SumsGoBeyondThirtyTwoBitsAndKeepExactBytes) {
  // Starting at the 32-bit maximum, adding 1 KB (2047 bytes truncated) and 4194303 KB only fits if
  // storedKb is wider than 32 bits; the byte sums keep the 1023 bytes that the KB sums drop.
  totals.all.storedKb = 0xFFFFFFFFu;
  countFirstOccurrence(totals.all, 2047);
  countDuplicate(totals.all, 0xFFFFFFFFu);
  EXPECT_EQ(totals.all.storedKb, 0xFFFFFFFFull + 1 + 4194303);
  EXPECT_EQ(totals.all.storedBytes, 2047ull + 0xFFFFFFFFull);
  EXPECT_EQ(totals.all.uniqueBytes, 2047u);
  EXPECT_EQ(totals.all.duplicateBytes, 0xFFFFFFFFull);
}

TEST_F(CountingRules, ResetEstimateClearsEverythingButTheCatalogue) {
  count(database, attachment("kept", 10, 4096), false);
  // Filling in name, size and analysed shows that resetEstimate clears them along with the counts.
  snprintf(database.name, sizeof database.name, "mail/a.zdx");
  database.sizeKb = 77;
  database.analysed = 1;
  resetEstimate(database);
  EXPECT_STREQ(database.name, "");
  EXPECT_EQ(database.sizeKb, 0u);
  EXPECT_EQ(database.attachmentCount, 0u);
  EXPECT_EQ(database.candidateCount, 0u);
  EXPECT_EQ(database.uniqueKb, 0u);
  EXPECT_EQ(database.compressionCounts[0], 0u);
  EXPECT_EQ(database.analysed, 0u);
  // The one catalogue entry added by the count survives the reset.
  EXPECT_EQ(database.catalogue.size(), 1u);
}

TEST_F(CountingRules, ResetStateReleasesCataloguesAndZeroesTotals) {
  count(totals.all, attachment("a", 10, 4096), true);
  count(database, attachment("a", 10, 4096), false);
  totals.failedDatabases = 1;
  totals.failedAttachments = 1;
  totals.damagedNotes = 1;
  totals.dataFileErrors = 1;
  totals.analysedDatabases = 2;
  // Four error counters of 1 give 4; analysedDatabases (2) is not part of the sum.
  EXPECT_EQ(reportedErrorCount(totals), 4u);
  resetEstimateState();
  EXPECT_EQ(totals.all.catalogue.size(), 0u);
  EXPECT_EQ(database.catalogue.size(), 0u);
  EXPECT_EQ(totals.all.attachmentCount, 0u);
  EXPECT_EQ(reportedErrorCount(totals), 0u);
  EXPECT_EQ(totals.analysedDatabases, 0u);
  EXPECT_EQ(buckets.rows[0].count, 0u);
  // After the reset, row 0 is back at the default first limit of 4096.
  EXPECT_EQ(buckets.rows[0].limit, 4096u);
}

TEST(CompressionTypeNames, NameEachCode) {
  const char* names[] = {"None", "Huffman", "LZ1", "Huffman on LZ1 servers"};
  // The table is indexed by code, and each entry also carries its own code.
  for (uint16_t code = 0; code < 4; ++code) {
    EXPECT_EQ(CompressionTypeNames[code].code, code);
    EXPECT_STREQ(CompressionTypeNames[code].name, names[code]);
  }
}

}  // namespace
