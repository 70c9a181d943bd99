// The statistics records, their reset, and the counting rules that are the only way
// the statistics change.
#include "estimate/records.h"

#include <cstring>

// Pairs each compression type code with its label; countRuleA counts only codes below 4, the four
// listed here.
const CompressionTypeName CompressionTypeNames[4] = {
    {0, "None"},
    {1, "Huffman"},
    {2, "LZ1"},
    {3, "Huffman on LZ1 servers"},
};

namespace {

// Exclusive upper bounds of the size rows in bytes: row 0 holds sizes under 4096, row 1 under
// 8192, and so on. The last, zero, is never above any size, so that row gets only what bucketFor's
// fallback sends it.
constexpr uint32_t DEFAULT_LIMITS[BUCKET_COUNT] = {
    4096u,    8192u,     16384u,     32768u,      65536u, 1048576u,
    5242880u, 20971520u, 104857600u, 1073741824u, 0u,
};

// Sizes are summed in truncated kilobytes, so attachments under 1 KB add nothing.
uint32_t kilobytes(uint32_t bytes) { return bytes >> 10; }

}  // namespace

// Zeroes the name and every counter but leaves the catalogue as it is; callers that need it empty
// release it first.
void resetEstimate(DatabaseEstimate& record) {
  memset(record.name, 0, sizeof record.name);
  record.sizeKb = 0;
  record.attachmentCount = 0;
  record.candidateCount = 0;
  record.duplicateCount = 0;
  record.storedKb = 0;
  record.duplicateKb = 0;
  record.uniqueKb = 0;
  record.storedBytes = 0;
  record.duplicateBytes = 0;
  record.uniqueBytes = 0;
  for (uint32_t& count : record.compressionCounts) count = 0;
  record.repeatedCount = 0;
  record.repeatedKb = 0;
  record.repeatedBytes = 0;
  record.analysed = 0;
}

void resetRunTotals(RunTotals& totals) {
  catalogueRelease(totals.all.catalogue);
  resetEstimate(totals.all);
  totals.analysedDatabases = 0;
  totals.totalDatabaseKb = 0;
  totals.passedOverKb = 0;
  totals.failedDatabases = 0;
  totals.failedAttachments = 0;
  totals.damagedNotes = 0;
  totals.dataFileErrors = 0;
  totals.consideredDatabases = 0;
  totals.passedOverDatabases = 0;
}

// Sums the four failure counters only; considered and passed-over databases are not errors.
uint32_t reportedErrorCount(const RunTotals& totals) {
  return totals.failedDatabases + totals.failedAttachments + totals.damagedNotes +
         totals.dataFileErrors;
}

// Unlike resetRunTotals, leaves the run-wide counters alone. The label is cut to the name array
// minus one byte and terminated.
void prepareRunTotals(RunTotals& totals, const char* label) {
  catalogueRelease(totals.all.catalogue);
  resetEstimate(totals.all);
  totals.all.analysed = 1;
  size_t length = strnlen(label, sizeof totals.all.name - 1);
  memcpy(totals.all.name, label, length);
  totals.all.name[length] = '\0';
}

// Value-initialising each row zeroes its counts before its default limit is set again.
void resetBuckets(SizeBucketTable& buckets) {
  for (int row = 0; row < BUCKET_COUNT; ++row) {
    buckets.rows[row] = SizeBucket{};
    buckets.rows[row].limit = DEFAULT_LIMITS[row];
  }
}

// Takes the first row whose limit exceeds the size: 4096 bytes fails row 0 (4096 is not above
// 4096) and lands in row 1. Sizes past every limit fall to the last row.
int bucketFor(const SizeBucketTable& buckets, uint32_t storedSize) {
  for (int row = 0; row < BUCKET_COUNT; ++row) {
    if (buckets.rows[row].limit > storedSize) return row;
  }
  return BUCKET_COUNT - 1;
}

// Counted for every attachment, duplicate or not; a type of 4 or more adds to attachmentCount but
// to no compression row.
void countRuleA(DatabaseEstimate& record, const AttachmentEntry& entry) {
  record.attachmentCount += 1;
  if (entry.compressionType < 4) record.compressionCounts[entry.compressionType] += 1;
}

// Kilobytes are truncated per attachment, so two 1536-byte attachments add 2 KB, not 3, while the
// byte totals stay exact.
void countFirstOccurrence(DatabaseEstimate& record, uint32_t storedSize) {
  record.candidateCount += 1;
  record.storedKb += kilobytes(storedSize);
  record.uniqueKb += kilobytes(storedSize);
  record.storedBytes += storedSize;
  record.uniqueBytes += storedSize;
}

// A duplicate also adds to the stored totals, so stored equals unique plus duplicate.
void countDuplicate(DatabaseEstimate& record, uint32_t storedSize) {
  record.candidateCount += 1;
  record.storedKb += kilobytes(storedSize);
  record.duplicateCount += 1;
  record.duplicateKb += kilobytes(storedSize);
  record.storedBytes += storedSize;
  record.duplicateBytes += storedSize;
}

// Touches only the repeated counters, not candidateCount or the stored totals.
void countRepeatedCopy(DatabaseEstimate& record, uint32_t storedSize) {
  record.repeatedCount += 1;
  record.repeatedKb += kilobytes(storedSize);
  record.repeatedBytes += storedSize;
}

void countBucket(SizeBucketTable& buckets, uint32_t storedSize, bool firstOccurrence) {
  SizeBucket& row = buckets.rows[bucketFor(buckets, storedSize)];
  row.count += 1;
  row.kb += kilobytes(storedSize);
  row.bytes += storedSize;
  if (firstOccurrence) {
    row.uniqueCount += 1;
    row.uniqueKb += kilobytes(storedSize);
    row.uniqueBytes += storedSize;
  }
}

// Looks the entry up in the record's own catalogue, then counts it by what was found.
CatalogueResult countAttachment(DatabaseEstimate& record, const AttachmentEntry& entry,
                                uint64_t hash, SizeBucketTable* buckets) {
  return countLookedUp(record, entry, catalogueInsert(record.catalogue, entry, hash), buckets);
}

CatalogueResult countLookedUp(DatabaseEstimate& record, const AttachmentEntry& entry,
                              CatalogueResult found, SizeBucketTable* buckets) {
  const uint32_t storedSize = entry.storedSize;
  countRuleA(record, entry);
  const bool first = found != CatalogueResult::Duplicate;
  // An entry that could not be catalogued still counts as a first occurrence; a later
  // copy of it then counts as new again.
  if (first) {
    countFirstOccurrence(record, storedSize);
  } else {
    countDuplicate(record, storedSize);
  }
  if (buckets != nullptr) countBucket(*buckets, storedSize, first);
  return found;
}

// No lookup is made, so the attachment always counts as a first occurrence.
void countAttachmentUncatalogued(DatabaseEstimate& record, const AttachmentEntry& entry,
                                 SizeBucketTable* buckets) {
  countRuleA(record, entry);
  countFirstOccurrence(record, entry.storedSize);
  if (buckets != nullptr) countBucket(*buckets, entry.storedSize, true);
}
