// The verbose attachment listing (-v): a heading per listed record and one line per
// catalogue entry, driven by catalogueWalk.
//
// Entry line: name (first 25 characters), file size and stored size as signed 32-bit
// numbers (so sizes of 2 GB and more read negative), the compression type's name
// centred in 10 columns (a code of 4 or more, which has no name, shows as "Type N"),
// and the reference count; the line ends right after the count.
#pragma once

#include <cstdint>

#include "estimate/records.h"
#include "output/report_output.h"

class AttachmentListing {
 public:
  // Lists one entry of record's walk; prints only when mode & 1. A record whose
  // analysed flag is not 1 prints "Database <name> skipped." per entry (when verbose)
  // and leaves the last listed name alone; otherwise a heading comes first whenever the
  // record's name differs from the last listed one, which then takes the name (verbose
  // or not).
  void listAttachment(ReportOutput& out, const DatabaseEstimate& record,
                      const AttachmentEntry& entry, uint32_t mode);
  const char* lastListedName() const { return lastListedName_; }

 private:
  char lastListedName_[NAME_CAPACITY] = {};
};
