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
  // A database's attachments that copy one first seen earlier in the run, in any
  // database (this one included): what moving the run's attachments to one store saves
  // in this database. Counted from the run-wide catalogue's answer (countRepeatedCopy);
  // in the run-wide record they would be its duplicates, so it keeps them at 0.
  uint32_t repeatedCount;
  uint64_t repeatedKb;
  uint64_t repeatedBytes;
  uint32_t analysed;
  AttachmentCatalogue catalogue;
};

// The report's "DB's skipped due to errors" is the sum of the four error counters
// (reportedErrorCount), kept apart here so each says what it counts.
struct RunTotals {
  DatabaseEstimate all;
  uint32_t analysedDatabases;
  uint64_t totalDatabaseKb;
  uint64_t passedOverKb;       // size of the databases sampling passed over
  uint32_t failedDatabases;    // not opened, or ended with an error (multi-database runs)
  uint32_t failedAttachments;  // attachments whose object could not be read
  uint32_t damagedNotes;       // notes too damaged to search
  uint32_t dataFileErrors;     // the error counts the data files' footers carry
  uint32_t consideredDatabases;
  uint32_t passedOverDatabases;  // left out by sampling
};

// The error count the report prints and a data file's footer carries: the four error
// counters summed, wrapping as one 32-bit counter would.
uint32_t reportedErrorCount(const RunTotals& totals);

struct SizeBucket {
  uint32_t limit;  // exclusive upper bound in bytes; 0 in the last row (no bound)
  uint32_t count;
  uint32_t countFromHere;
  uint32_t uniqueCount;  // first occurrences among count
  uint32_t uniqueCountFromHere;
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
  char name[24];  // in place, so the table is read-only data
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
// A database's attachment the run-wide catalogue found a copy of (see repeatedCount).
void countRepeatedCopy(DatabaseEstimate& record, uint32_t storedSize);
// Bucket rule for one candidate of the run.
void countBucket(SizeBucketTable& buckets, uint32_t storedSize, bool firstOccurrence);

// Counts one attachment into record by every rule: A always; every attachment is a
// store candidate, and the catalogue tells a first occurrence (B, D) from a duplicate
// (B, C); with buckets the bucket rule follows. hash is
// catalogueHash(entry). An entry the catalogue could not store (memory ran out) counts
// as a first occurrence and is returned as NotStored.
CatalogueResult countAttachment(DatabaseEstimate& record, const AttachmentEntry& entry,
                                uint64_t hash, SizeBucketTable* buckets);
// The same rules for an attachment whose catalogue lookup was made beforehand (found is
// what catalogueInsert said of it then); returns found.
CatalogueResult countLookedUp(DatabaseEstimate& record, const AttachmentEntry& entry,
                              CatalogueResult found, SizeBucketTable* buckets);
// The same rules when duplicates are not looked for (the data file is being written,
// and an analysis of it will find them): every candidate is a first occurrence.
void countAttachmentUncatalogued(DatabaseEstimate& record, const AttachmentEntry& entry,
                                 SizeBucketTable* buckets);
