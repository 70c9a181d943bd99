// CountingSink: turns what the sources find into the statistics records: the record of
// the database being read, the run-wide record with its catalogue, the size buckets and
// the run's counters. The other sinks read its records.
//
// Duplicates are looked for with the catalogues, unless the run writes a data file from
// a scan (then every attachment counts as a first occurrence of the run, the per-database
// record counts nothing, and an analysis of the file finds the duplicates later).
//
// The database record is reset at the end of each database, after every later-added
// sink has read it (end events go in reverse order). Attachments that come with no
// database begun (a data file's damaged records) count into the reset, unnamed record.
#pragma once

#include "estimate/catalogue_lookups.h"
#include "estimate/records.h"
#include "report/run_figures.h"
#include "run/sink.h"

class CountingSink final : public Sink {
 public:
  // lookForDuplicates false: the arrangement of a scan that writes a data file.
  explicit CountingSink(bool lookForDuplicates);
  ~CountingSink() override;

  const DatabaseEstimate& database() const { return database_; }
  const RunTotals& totals() const { return totals_; }
  RunTotals& totals() { return totals_; }
  const SizeBucketTable& buckets() const { return buckets_; }
  // Whether anything will walk the run-wide catalogue (a listing, the figures); when
  // not, a catalogue split for lookups keeps no order of its entries. Default true.
  void setRunWideWalked(bool walked) { runWide_.setWalked(walked); }
  // The run-wide lookups for the sources; null when duplicates are not looked for.
  RunWideLookups* lookups() { return lookForDuplicates_ ? &runWide_ : nullptr; }
  // True when memory for the catalogues ran out: duplicates may have been missed.
  bool catalogueIncomplete() const { return catalogueIncomplete_; }
  // Attachments counted without a content digest: under content matching they keep the
  // name rule, which the run must say rather than claim every match was by content.
  uint64_t withoutDigest() const { return withoutDigest_; }
  // Whether any attachment was matched by its content digest.
  bool matchedByContent() const { return withDigest_ != 0; }

  void runStart(const RunStart& e) override;
  void beginDatabase(const DatabaseFound& e) override;
  void attachment(const AttachmentFound& e) override;
  void attachmentFailed(const char* name, const char* path, uint16_t status) override;
  void noteDamaged() override;
  void endDatabase(uint16_t status) override;
  void abortDatabase(uint16_t status) override;
  void discardDatabase() override;
  void databaseFailed(const char* path, uint16_t status) override;
  void unreadableDatabaseRecord() override;
  void footer(uint32_t errorCount) override;
  void endRun(const RunEnd& e) override;

 private:
  void finishDatabase();
  void countDatabaseFailure(uint16_t status);

  bool lookForDuplicates_;
  bool singleDatabase_ = false;
  bool catalogueIncomplete_ = false;
  uint64_t withoutDigest_ = 0;
  uint64_t withDigest_ = 0;
  DatabaseEstimate database_{};
  RunTotals totals_{};
  SizeBucketTable buckets_{};
  CatalogueLookups runWide_{totals_.all.catalogue};
};

// The run's figures from the counting sink's records: the summarised record is the one
// database of a single-database run, the run-wide record otherwise. Read only.
RunFigures BuildFigures(const CountingSink& counts, RunMode mode);
