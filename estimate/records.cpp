// The process-wide statistics records, their reset, and the counting rules that are
// the only way the statistics change.
#include "estimate/records.h"

#include <cstring>

DatabaseEstimate gDatabase;
RunTotals gRunTotals;
SizeBucketTable gBuckets;

const CompressionTypeName CompressionTypeNames[4] = {
    {0, "None"},
    {1, "Huffman"},
    {2, "LZ1"},
    {3, "Huffman on LZ1 servers"},
};

namespace {

constexpr uint32_t DEFAULT_LIMITS[BUCKET_COUNT] = {
    4096u,    8192u,     16384u,     32768u,      65536u, 1048576u,
    5242880u, 20971520u, 104857600u, 1073741824u, 0u,
};

// Sizes are summed in truncated kilobytes, so attachments under 1 KB add nothing.
uint32_t kilobytes(uint32_t bytes) { return bytes >> 10; }

}  // namespace

void resetEstimate(DatabaseEstimate& record) {
  memset(record.name, 0, sizeof record.name);
  record.sizeKb = 0;
  record.attachmentCount = 0;
  record.candidateCount = 0;
  record.duplicateCount = 0;
  record.storedKb = 0;
  record.duplicateKb = 0;
  record.uniqueKb = 0;
  for (uint32_t& count : record.compressionCounts) count = 0;
  record.analysed = 0;
}

void prepareRunTotals(const char* label) {
  catalogueRelease(gRunTotals.all);
  resetEstimate(gRunTotals.all);
  gRunTotals.all.analysed = 1;
  size_t length = strnlen(label, sizeof gRunTotals.all.name - 1);
  memcpy(gRunTotals.all.name, label, length);
  gRunTotals.all.name[length] = '\0';
}

void resetEstimateState() {
  catalogueRelease(gDatabase);
  catalogueRelease(gRunTotals.all);
  resetEstimate(gDatabase);
  resetEstimate(gRunTotals.all);
  gRunTotals.analysedDatabases = 0;
  gRunTotals.totalDatabaseKb = 0;
  gRunTotals.skippedKb = 0;
  gRunTotals.errorCount = 0;
  gRunTotals.consideredDatabases = 0;
  gRunTotals.skippedDatabases = 0;
  gRunTotals.minObjectSize = 0;
  for (int row = 0; row < BUCKET_COUNT; ++row) {
    gBuckets.rows[row] = SizeBucket{};
    gBuckets.rows[row].limit = DEFAULT_LIMITS[row];
  }
}

int bucketFor(uint32_t storedSize) {
  for (int row = 0; row < BUCKET_COUNT; ++row) {
    if (gBuckets.rows[row].limit > storedSize) return row;
  }
  return BUCKET_COUNT - 1;
}

void countRuleA(DatabaseEstimate& record, const AttachmentEntry& entry) {
  record.attachmentCount += 1;
  if (entry.compressionType < 4) record.compressionCounts[entry.compressionType] += 1;
}

void countFirstOccurrence(DatabaseEstimate& record, uint32_t storedSize) {
  record.candidateCount += 1;
  record.storedKb += kilobytes(storedSize);
  record.uniqueKb += kilobytes(storedSize);
}

void countDuplicate(DatabaseEstimate& record, uint32_t storedSize) {
  record.candidateCount += 1;
  record.storedKb += kilobytes(storedSize);
  record.duplicateCount += 1;
  record.duplicateKb += kilobytes(storedSize);
}

void countBucket(uint32_t storedSize, bool firstOccurrence) {
  SizeBucket& row = gBuckets.rows[bucketFor(storedSize)];
  row.count += 1;
  row.kb += kilobytes(storedSize);
  if (firstOccurrence) row.uniqueKb += kilobytes(storedSize);
}
