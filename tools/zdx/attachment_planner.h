// Decides the attachments of a generated server, one after another: stored sizes spread
// over every size class from under 1 KB to over 1 GB, a realistic mix of compression
// codes, and a chosen share of repeats of earlier attachments (about half from the same
// database, half from another). Everything comes from the caller's generator, so the same
// seed gives the same server.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/zdx/fingerprint_set.h"
#include "tools/zdx/splitmix64.h"

struct PlannedAttachment {
  uint32_t nameIndex = 0;  // into the name pool
  uint32_t variant = 0;    // 0: the pool name; otherwise a numbered variant of it
  uint32_t fileSize = 0;
  uint32_t storedSize = 0;
  int64_t modified = 0;  // seconds since 1970-01-01 UTC
  uint16_t compression = 0;
};

enum class Repeat { kNone, kSameDatabase, kOtherDatabase };

class AttachmentPlanner {
 public:
  // total: attachments the whole server will get; repeatPercent: 0 to 100.
  AttachmentPlanner(uint64_t total, uint32_t repeatPercent, SplitMix64* rng);

  // Starts the next database: repeats "within the database" come from here on.
  void BeginDatabase();
  // The next attachment; *repeat tells whether (and from where) it repeats an earlier one.
  PlannedAttachment Next(Repeat* repeat);

  uint64_t sameDatabaseRepeats() const { return sameDatabaseRepeats_; }
  uint64_t otherDatabaseRepeats() const { return otherDatabaseRepeats_; }

 private:
  PlannedAttachment MakeOriginal();
  uint32_t PickSizeClass();
  uint32_t PickStoredSize(uint32_t sizeClass);

  SplitMix64* rng_;
  uint32_t repeatPercent_;
  uint64_t index_ = 0;
  // Attachments that are not repeats, in order; a database's own start at databaseStart_.
  std::vector<PlannedAttachment> originals_;
  size_t databaseStart_ = 0;
  // Identities (name, file size, stored size) already used, so that two originals never
  // look alike to the estimator and the repeat count is exactly what was planned.
  FingerprintSet used_;
  uint32_t nextVariant_ = 0;
  uint64_t sameDatabaseRepeats_ = 0;
  uint64_t otherDatabaseRepeats_ = 0;
};
