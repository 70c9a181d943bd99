// CountingSink: the counting rules applied to what the sources find.
#include "sinks/counting_sink.h"

#include <cstring>

#include "estimate/catalogue.h"

CountingSink::CountingSink(bool lookForDuplicates) : lookForDuplicates_(lookForDuplicates) {
  resetEstimate(database_);
  resetRunTotals(totals_);
  resetBuckets(buckets_);
  loadBucketLimits(buckets_);
}

CountingSink::~CountingSink() {
  catalogueRelease(database_.catalogue);
  catalogueRelease(totals_.all.catalogue);
}

void CountingSink::finishDatabase() {
  catalogueClear(database_.catalogue);
  // A single-database run summarises its one database after its end.
  if (!singleDatabase_) resetEstimate(database_);
}

void CountingSink::countDatabaseFailure(uint16_t status) {
  // A single-database run names its failure in the report but keeps the count of
  // databases with errors for what was found inside the database.
  if (status != 0 && !singleDatabase_) ++totals_.failedDatabases;
}

void CountingSink::runStart(const RunStart& e) {
  singleDatabase_ = e.mode == RunMode::SingleDatabase;
  if (!singleDatabase_) prepareRunTotals(totals_, e.recordLabel);
}

void CountingSink::beginDatabase(const DatabaseFound& e) {
  DatabaseEstimate& record = database_;
  size_t length = strnlen(e.path, TEXT_MAX);
  memcpy(record.name, e.path, length);
  record.name[length] = '\0';
  record.sizeKb = e.sizeKb;
  record.analysed = e.analysed;
  ++totals_.consideredDatabases;
  totals_.totalDatabaseKb += e.sizeKb;
  if (e.analysed != 0) {
    ++totals_.analysedDatabases;
    totals_.all.sizeKb += e.sizeKb;
  } else {
    ++totals_.passedOverDatabases;
    totals_.passedOverKb += e.sizeKb;
  }
}

void CountingSink::attachment(const AttachmentFound& e) {
  if (e.entry.hasDigest) {
    ++withDigest_;
  } else {
    ++withoutDigest_;
  }
  if (!lookForDuplicates_) {
    countAttachmentUncatalogued(totals_.all, e.entry, &buckets_);
    return;
  }
  // Run-wide first: duplicates across every database, and the buckets.
  const CatalogueResult run = countLookedUp(
      totals_.all, e.entry, runWide_.answer(e.entry, e.hash, e.lookedUp ? &e.runWide : nullptr),
      &buckets_);
  CatalogueResult own = countAttachment(database_, e.entry, e.hash, nullptr);
  // The database's share of the run-wide saving: the same answer, whichever thread
  // made the lookup.
  if (run == CatalogueResult::Duplicate) countRepeatedCopy(database_, e.entry.storedSize);
  if (run == CatalogueResult::NotStored || own == CatalogueResult::NotStored)
    catalogueIncomplete_ = true;
}

void CountingSink::attachmentFailed(const char*, const char*, uint16_t) {
  ++totals_.failedAttachments;
}

void CountingSink::noteDamaged() { ++totals_.damagedNotes; }

void CountingSink::endDatabase(uint16_t status) {
  countDatabaseFailure(status);
  finishDatabase();
}

void CountingSink::abortDatabase(uint16_t status) {
  countDatabaseFailure(status);
  finishDatabase();
}

void CountingSink::discardDatabase() { finishDatabase(); }

void CountingSink::databaseFailed(const char*, uint16_t status) {
  countDatabaseFailure(status);
}

void CountingSink::unreadableDatabaseRecord() { ++totals_.consideredDatabases; }

void CountingSink::footer(uint32_t errorCount) { totals_.dataFileErrors += errorCount; }

void CountingSink::endRun(const RunEnd&) { catalogueRelease(totals_.all.catalogue); }

RunFigures BuildFigures(const CountingSink& counts, RunMode mode) {
  const DatabaseEstimate& record =
      mode == RunMode::SingleDatabase ? counts.database() : counts.totals().all;
  return BuildFigures(record, counts.totals(), counts.buckets());
}
