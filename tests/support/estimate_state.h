// A fresh set of statistics records for each test, with the counting entry points bound
// to them, so tests read like the counting they check.
#pragma once

#include "estimate/catalogue.h"
#include "estimate/records.h"

class EstimateState {
 protected:
  EstimateState() { resetEstimateState(); }
  ~EstimateState() { releaseAll(); }

  // Releases the catalogues, zeroes every record and restores the default limits.
  void resetEstimateState() {
    releaseAll();
    resetEstimate(database);
    resetRunTotals(totals);
    resetBuckets(buckets);
  }
  // Counts one attachment into record by every rule; into the buckets when countBuckets.
  CatalogueResult count(DatabaseEstimate& record, const AttachmentEntry& entry,
                        bool countBuckets) {
    return countAttachment(record, entry, catalogueHash(entry),
                           countBuckets ? &buckets : nullptr);
  }
  bool applyLimits(const char* text) { return applyBucketLimits(buckets, text); }

  DatabaseEstimate database{};
  RunTotals totals{};
  SizeBucketTable buckets{};

 private:
  void releaseAll() {
    catalogueRelease(database.catalogue);
    catalogueRelease(totals.all.catalogue);
  }
};
