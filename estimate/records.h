// The statistics records, their units and counting rules.
//
// Every counter and size is unsigned 32-bit and wraps like one. Kilobyte sums add each
// attachment's storedSize >> 10 (truncated) before summing, so attachments under
// 1024 bytes add to counts only. The records are process-wide (gDatabase, gRunTotals,
// gBuckets), reset between databases and between in-process runs, never reallocated.
#pragma once

#include <cstdint>

#include "estimate/catalogue.h"

constexpr uint32_t NAME_CAPACITY = 256;  // names and paths keep at most 255 bytes

struct AttachmentEntry {
  uint32_t key;              // nameLength + fileSize, 32-bit wrapping
  char name[NAME_CAPACITY];  // terminated; at most 255 bytes of the stored name
  uint32_t nameLength;       // as the descriptor declares it
  uint32_t fileSize;         // bytes, as declared
  uint32_t storedSize;       // bytes the object occupies in the database
  uint16_t compressionType;  // 0..3 named; other values kept as they come
  uint32_t refCount;         // 0 when handed to the catalogue
};

struct DatabaseEstimate {
  char name[NAME_CAPACITY];
  uint32_t sizeKb;
  uint32_t attachmentCount;
  uint32_t candidateCount;
  uint32_t duplicateCount;
  uint32_t storedKb;
  uint32_t duplicateKb;
  uint32_t uniqueKb;
  uint32_t compressionCounts[4];
  uint32_t analysed;
  AttachmentCatalogue catalogue;
};

struct RunTotals {
  DatabaseEstimate all;
  uint32_t analysedDatabases;
  uint32_t totalDatabaseKb;
  uint32_t skippedKb;
  uint32_t errorCount;
  uint32_t consideredDatabases;
  uint32_t skippedDatabases;
  uint32_t minObjectSize;  // 0: every attachment is a store candidate
};

struct SizeBucket {
  uint32_t limit;  // exclusive upper bound in bytes; 0 in the last row (no bound)
  uint32_t count;
  uint32_t countFromHere;
  uint32_t kb;
  uint32_t uniqueKb;
  uint32_t uniqueKbFromHere;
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

extern DatabaseEstimate gDatabase;  // the per-database record
extern RunTotals gRunTotals;
extern SizeBucketTable gBuckets;

// Zeroes every field but the catalogue (name empty). The catalogue must be empty.
void resetEstimate(DatabaseEstimate& record);
// Starts the run-wide record of a multi-database run: its catalogue released, every
// field zeroed, marked analysed, named by label (at most 255 bytes kept).
void prepareRunTotals(const char* label);
// Releases all catalogues, zeroes every record and restores the default limits.
void resetEstimateState();

// Replaces the default limits when VELKEST_BUCKETS (read with RtEnvString) holds ten
// strictly increasing kilobyte values; otherwise keeps the limits silently. Values of
// 4194304 KB or more are refused (their byte limit would not fit 32 bits), as are
// negative values, which convert to such large patterns.
void loadBucketLimits();
// Same rule on a given text (the setting's value); true when the limits changed.
bool applyBucketLimits(const char* text);
// Row index 0..10 for a stored size.
int bucketFor(uint32_t storedSize);

// Counting rules. S is entry.storedSize.
void countRuleA(DatabaseEstimate& record, const AttachmentEntry& entry);
// B and D: a candidate seen for the first time. B and C: a duplicate.
void countFirstOccurrence(DatabaseEstimate& record, uint32_t storedSize);
void countDuplicate(DatabaseEstimate& record, uint32_t storedSize);
// Bucket rule for one candidate of the run.
void countBucket(uint32_t storedSize, bool firstOccurrence);
