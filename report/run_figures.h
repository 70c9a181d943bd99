// RunFigures: every figure a finished run's reports show, derived once from the counting
// records by BuildFigures. The text report, the HTML page and the JSON document all read
// this one value, so the store's size, the "never below zero" clamps, the shares and the
// "from here" sums of the size buckets have one definition, and printing never changes
// what it prints from.
#pragma once

#include <cstdint>

#include "estimate/records.h"
#include "report/extrapolation.h"

struct RunFigures {
  // The run's counters.
  uint32_t analysedDatabases = 0;
  uint32_t reportedErrors = 0;  // reportedErrorCount: "DB's skipped due to errors"
  uint32_t consideredDatabases = 0;
  uint32_t passedOverDatabases = 0;
  uint64_t totalDatabaseKb = 0;
  uint64_t passedOverKb = 0;

  // The summarised record (the run-wide one; a single database's in a one-database run),
  // in the record's own widths.
  uint64_t databaseKb = 0;
  uint32_t attachments = 0;
  uint32_t candidates = 0;
  uint32_t duplicates = 0;
  uint64_t storedKb = 0;
  uint64_t duplicateKb = 0;
  uint64_t uniqueKb = 0;
  uint64_t storedBytes = 0;
  uint64_t duplicateBytes = 0;
  uint64_t uniqueBytes = 0;
  uint32_t compression[4] = {0, 0, 0, 0};

  // Derived.
  uint64_t storeObjects = 0;  // distinct objects: candidates - duplicates
  uint64_t storeKb = 0;       // uniqueKb + 40 bytes per object, the overhead in whole KB
  uint64_t velkifiedKb = 0;   // databaseKb - storedKb, never below 0
  uint64_t savingsKb = 0;     // duplicateKb

  // A sampled run's scale: the analysed share of database space and the figures over it.
  float analysedShare = 1.0f;
  ExtrapolatedFigures extrapolated{};

  // The size distribution over the run-wide attachment space (attachmentSpaceKb, the
  // run-wide record's storedKb, also in a one-database run): the counts with their
  // "from here" sums and shares (never negative; all 0 when there is no space).
  uint64_t attachmentSpaceKb = 0;
  SizeBucketTable buckets{};
  uint32_t chartScale = 20;  // the histogram's full scale
};

// The figures of record (what the summary reports) within totals, with buckets. Reads
// only: calling it again on the same records gives the same figures.
RunFigures BuildFigures(const DatabaseEstimate& record, const RunTotals& totals,
                        const SizeBucketTable& buckets);

// A size once the attachments have moved out: sizeKb - storedKb, never below 0 (a
// hand-made data file can claim more attachment space than the database holds).
inline uint64_t RemainingKb(uint64_t sizeKb, uint64_t storedKb) {
  return sizeKb >= storedKb ? sizeKb - storedKb : 0;
}

// The store's size for objects distinct objects holding uniqueKb: 40 bytes of overhead
// per object, rounded down to whole KB before the addition (taken in 64 bits, so a very
// large object count cannot wrap it).
inline uint64_t StoreKb(uint64_t uniqueKb, uint64_t objects) {
  return uniqueKb + objects * 40 / 1024;
}
