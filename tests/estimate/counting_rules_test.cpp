// Counting rules of the records: kilobyte truncation, compression types, buckets, and
// the reset of records between databases and runs.
#include <gtest/gtest.h>

#include <cstring>

#include "estimate/records.h"

namespace {

AttachmentEntry attachment(const char* name, uint32_t fileSize, uint32_t storedSize,
                           uint16_t compressionType = 0) {
  AttachmentEntry e{};
  snprintf(e.name, sizeof e.name, "%s", name);
  e.nameLength = static_cast<uint32_t>(strlen(name));
  e.fileSize = fileSize;
  e.storedSize = storedSize;
  e.key = e.nameLength + e.fileSize;
  e.compressionType = compressionType;
  return e;
}

class CountingRules : public ::testing::Test {
 protected:
  void SetUp() override { resetEstimateState(); }
  void TearDown() override { resetEstimateState(); }
};

TEST_F(CountingRules, SubKilobyteAttachmentAddsToCountsOnly) {
  catalogueInsert(gRunTotals.all, attachment("small.txt", 1023, 1023), true);
  const DatabaseEstimate& all = gRunTotals.all;
  EXPECT_EQ(all.attachmentCount, 1u);
  EXPECT_EQ(all.candidateCount, 1u);
  EXPECT_EQ(all.storedKb, 0u);
  EXPECT_EQ(all.uniqueKb, 0u);
  EXPECT_EQ(gBuckets.rows[0].count, 1u);
  EXPECT_EQ(gBuckets.rows[0].kb, 0u);
  EXPECT_EQ(gBuckets.rows[0].uniqueKb, 0u);
}

TEST_F(CountingRules, KilobytesAreTruncatedPerAttachmentBeforeSumming) {
  // 1536 + 1536 bytes is 3 KB, but each adds only 1.
  catalogueInsert(gRunTotals.all, attachment("a", 1, 1536), true);
  catalogueInsert(gRunTotals.all, attachment("b", 1, 1536), true);
  catalogueInsert(gRunTotals.all, attachment("b", 1, 1536), true);  // duplicate
  const DatabaseEstimate& all = gRunTotals.all;
  EXPECT_EQ(all.storedKb, 3u);
  EXPECT_EQ(all.uniqueKb, 2u);
  EXPECT_EQ(all.duplicateKb, 1u);
  EXPECT_EQ(all.duplicateCount, 1u);
  EXPECT_EQ(gBuckets.rows[0].count, 3u);
  EXPECT_EQ(gBuckets.rows[0].kb, 3u);
  EXPECT_EQ(gBuckets.rows[0].uniqueKb, 2u);
}

TEST_F(CountingRules, CompressionTypesAboveThreeCountOnlyAsAttachments) {
  catalogueInsert(gDatabase, attachment("x", 10, 10, 5), false);
  catalogueInsert(gDatabase, attachment("y", 10, 10, 3), false);
  EXPECT_EQ(gDatabase.attachmentCount, 2u);
  EXPECT_EQ(gDatabase.compressionCounts[0], 0u);
  EXPECT_EQ(gDatabase.compressionCounts[1], 0u);
  EXPECT_EQ(gDatabase.compressionCounts[2], 0u);
  EXPECT_EQ(gDatabase.compressionCounts[3], 1u);
}

TEST_F(CountingRules, PerDatabaseInsertionsLeaveTheBucketsAlone) {
  catalogueInsert(gDatabase, attachment("x", 10, 5000), false);
  for (const SizeBucket& row : gBuckets.rows) EXPECT_EQ(row.count, 0u);
}

TEST_F(CountingRules, SizesAtALimitFallIntoTheNextRow) {
  ASSERT_TRUE(applyBucketLimits("1,2,3,4,5,6,7,8,9,10"));
  catalogueInsert(gRunTotals.all, attachment("a", 1, 1024), true);
  catalogueInsert(gRunTotals.all, attachment("b", 1, 10240), true);
  catalogueInsert(gRunTotals.all, attachment("c", 1, 0xFFFFFFFFu), true);
  EXPECT_EQ(gBuckets.rows[0].count, 0u);
  EXPECT_EQ(gBuckets.rows[1].count, 1u);
  EXPECT_EQ(gBuckets.rows[10].count, 2u);
  EXPECT_EQ(gBuckets.rows[10].kb, 10u + 4194303u);
}

TEST_F(CountingRules, SumsWrapAtThirtyTwoBits) {
  gRunTotals.all.storedKb = 0xFFFFFFFFu;
  countFirstOccurrence(gRunTotals.all, 2048);
  EXPECT_EQ(gRunTotals.all.storedKb, 1u);
}

TEST_F(CountingRules, ResetEstimateClearsEverythingButTheCatalogue) {
  catalogueInsert(gDatabase, attachment("kept", 10, 4096), false);
  snprintf(gDatabase.name, sizeof gDatabase.name, "mail/a.zdx");
  gDatabase.sizeKb = 77;
  gDatabase.analysed = 1;
  resetEstimate(gDatabase);
  EXPECT_STREQ(gDatabase.name, "");
  EXPECT_EQ(gDatabase.sizeKb, 0u);
  EXPECT_EQ(gDatabase.attachmentCount, 0u);
  EXPECT_EQ(gDatabase.candidateCount, 0u);
  EXPECT_EQ(gDatabase.uniqueKb, 0u);
  EXPECT_EQ(gDatabase.compressionCounts[0], 0u);
  EXPECT_EQ(gDatabase.analysed, 0u);
  EXPECT_EQ(gDatabase.catalogue.size(), 1u);
}

TEST_F(CountingRules, ResetStateReleasesCataloguesAndZeroesTotals) {
  catalogueInsert(gRunTotals.all, attachment("a", 10, 4096), true);
  catalogueInsert(gDatabase, attachment("a", 10, 4096), false);
  gRunTotals.errorCount = 4;
  gRunTotals.analysedDatabases = 2;
  resetEstimateState();
  EXPECT_EQ(gRunTotals.all.catalogue.size(), 0u);
  EXPECT_EQ(gDatabase.catalogue.size(), 0u);
  EXPECT_EQ(gRunTotals.all.attachmentCount, 0u);
  EXPECT_EQ(gRunTotals.errorCount, 0u);
  EXPECT_EQ(gRunTotals.analysedDatabases, 0u);
  EXPECT_EQ(gBuckets.rows[0].count, 0u);
  EXPECT_EQ(gBuckets.rows[0].limit, 4096u);
}

TEST(CompressionTypeNames, NameEachCode) {
  const char* names[] = {"None", "Huffman", "LZ1", "Huffman on LZ1 servers"};
  for (uint16_t code = 0; code < 4; ++code) {
    EXPECT_EQ(CompressionTypeNames[code].code, code);
    EXPECT_STREQ(CompressionTypeNames[code].name, names[code]);
  }
}

}  // namespace
