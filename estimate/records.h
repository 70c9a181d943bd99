// The statistics records, their units and counting rules.
//
// Counters are unsigned 32-bit and wrap like one. Kilobyte sums add each attachment's
// storedSize >> 10 (truncated) before summing, so attachments under 1024 bytes add to
// counts only; the sums are 64-bit, so a server of more than 4 TB adds up. Beside them,
// the exact sums of the same attachments' stored sizes in bytes. The records belong to whoever
// counts (the counting sink of a run); they are reset between databases, never reallocated.
#pragma once

#include <cstdint>

#include "estimate/attachment_entry.h"
#include "estimate/catalogue.h"

struct DatabaseEstimate {
  char name[NAME_CAPACITY];
  uint64_t sizeKb;
  uint32_t attachmentCount;
  uint32_t candidateCount;
  uint32_t duplicateCount;
  uint64_t storedKb;
  uint64_t duplicateKb;
  uint64_t uniqueKb;
  uint64_t storedBytes;
  uint64_t duplicateBytes;
  uint64_t uniqueBytes;
  uint32_t compressionCounts[4];
  uint32_t analysed;
  AttachmentCatalogue catalogue;
};

struct RunTotals {
  DatabaseEstimate all;
  uint32_t analysedDatabases;
  uint64_t totalDatabaseKb;
  uint64_t skippedKb;
  uint32_t errorCount;
  uint32_t consideredDatabases;
  uint32_t skippedDatabases;
  uint32_t minObjectSize;  // 0: every attachment is a store candidate
};

struct SizeBucket {
  uint32_t limit;  // exclusive upper bound in bytes; 0 in the last row (no bound)
  uint32_t count;
  uint32_t countFromHere;
  uint64_t kb;
  uint64_t uniqueKb;
  uint64_t uniqueKbFromHere;
  uint64_t bytes;        // exact
  uint64_t uniqueBytes;  // exact
  float percent;
};

constexpr int BUCKET_COUNT = 11;
struct SizeBucketTable {
  SizeBucket rows[BUCKET_COUNT];
};

struct CompressionTypeName {
  uint16_t code;
  const char* name;
};
extern const CompressionTypeName CompressionTypeNames[4];

// Zeroes every field but the catalogue (name empty). The catalogue must be empty.
void resetEstimate(DatabaseEstimate& record);
// Zeroes the run-wide figures (releasing the run-wide catalogue).
void resetRunTotals(RunTotals& totals);
// Starts the run-wide record of a multi-database run: its catalogue released, every
// field zeroed, marked analysed, named by label (at most 255 bytes kept).
void prepareRunTotals(RunTotals& totals, const char* label);
// Zeroes every bucket and restores the default limits.
void resetBuckets(SizeBucketTable& buckets);

// Replaces the limits when VELKEST_BUCKETS (read with RtEnvString) holds ten strictly
// increasing kilobyte values; otherwise keeps the limits silently. Values of 4194304 KB
// or more are refused (their byte limit would not fit 32 bits), as are negative values,
// which convert to such large patterns.
void loadBucketLimits(SizeBucketTable& buckets);
// Same rule on a given text (the setting's value); true when the limits changed.
bool applyBucketLimits(SizeBucketTable& buckets, const char* text);
// Row index 0..10 for a stored size.
int bucketFor(const SizeBucketTable& buckets, uint32_t storedSize);

// Counting rules. S is entry.storedSize.
void countRuleA(DatabaseEstimate& record, const AttachmentEntry& entry);
// B and D: a candidate seen for the first time. B and C: a duplicate.
void countFirstOccurrence(DatabaseEstimate& record, uint32_t storedSize);
void countDuplicate(DatabaseEstimate& record, uint32_t storedSize);
// Bucket rule for one candidate of the run.
void countBucket(SizeBucketTable& buckets, uint32_t storedSize, bool firstOccurrence);

// Counts one attachment into record by every rule: A always; for a store candidate
// (storedSize >= minObjectSize) the catalogue tells a first occurrence (B, D) from a
// duplicate (B, C), and with buckets the bucket rule follows. hash is
// catalogueHash(entry). An entry the catalogue could not store (memory ran out) counts
// as a first occurrence and is returned as NotStored.
CatalogueResult countAttachment(DatabaseEstimate& record, const AttachmentEntry& entry,
                                uint64_t hash, uint32_t minObjectSize,
                                SizeBucketTable* buckets);
// The same rules for an attachment whose catalogue lookup was made beforehand (found is
// what catalogueInsert said of it then); returns found for a store candidate.
CatalogueResult countLookedUp(DatabaseEstimate& record, const AttachmentEntry& entry,
                              CatalogueResult found, uint32_t minObjectSize,
                              SizeBucketTable* buckets);
// The same rules when duplicates are not looked for (the data file is being written,
// and an analysis of it will find them): every candidate is a first occurrence.
void countAttachmentUncatalogued(DatabaseEstimate& record, const AttachmentEntry& entry,
                                 uint32_t minObjectSize, SizeBucketTable* buckets);
