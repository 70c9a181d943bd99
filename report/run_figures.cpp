// BuildFigures: the run's figures derived once from the counting records.
#include "report/run_figures.h"

#include "report/histogram_parts.h"

// Copies the counters of totals and record, then derives the rest. Candidates 100 and duplicates
// 30 give storeObjects 70, and StoreKb adds 70 * 40 / 1024 = 2 KB to uniqueKb.
RunFigures BuildFigures(const DatabaseEstimate& record, const RunTotals& totals,
                        const SizeBucketTable& buckets) {
  RunFigures f;
  f.analysedDatabases = totals.analysedDatabases;
  f.reportedErrors = reportedErrorCount(totals);
  f.consideredDatabases = totals.consideredDatabases;
  f.passedOverDatabases = totals.passedOverDatabases;
  f.totalDatabaseKb = totals.totalDatabaseKb;
  f.passedOverKb = totals.passedOverKb;

  f.databaseKb = record.sizeKb;
  f.attachments = record.attachmentCount;
  f.candidates = record.candidateCount;
  f.duplicates = record.duplicateCount;
  f.storedKb = record.storedKb;
  f.duplicateKb = record.duplicateKb;
  f.uniqueKb = record.uniqueKb;
  f.storedBytes = record.storedBytes;
  f.duplicateBytes = record.duplicateBytes;
  f.uniqueBytes = record.uniqueBytes;
  for (int type = 0; type < 4; ++type) f.compression[type] = record.compressionCounts[type];

  // The difference is taken in 32 bits, as the counters are.
  f.storeObjects = record.candidateCount - record.duplicateCount;
  f.storeKb = StoreKb(record.uniqueKb, f.storeObjects);
  f.velkifiedKb = RemainingKb(record.sizeKb, record.storedKb);
  f.savingsKb = record.duplicateKb;

  // analysedShare must be set first, because extrapolate scales record by it.
  f.analysedShare = analysedShare(totals.totalDatabaseKb, totals.passedOverKb);
  f.extrapolated = extrapolate(record, f.analysedShare);

  f.attachmentSpaceKb = totals.all.storedKb;
  f.buckets = buckets;
  // Totals are computed on the copy, so the caller's buckets stay unchanged, and against the
  // run-wide storedKb. chartScale is then read from the completed rows.
  computeBucketTotals(f.buckets, f.attachmentSpaceKb);
  f.chartScale = chartFullScale(f.buckets);
  return f;
}
