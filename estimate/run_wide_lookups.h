// RunWideLookups: the run-wide duplicate lookups, offered to the sources apart from the
// events they send, for the sources that can make those lookups on their own threads or
// hint the memory system ahead of them. The counting sink owns the one implementation;
// the driver hands it to the source (through the Run); a run without run-wide
// duplicates (a scan that writes a data file) hands none.
#pragma once

#include <cstdint>

#include "estimate/attachment_entry.h"
#include "estimate/catalogue_result.h"

class RunWideLookups {
 public:
  virtual ~RunWideLookups() = default;

  // Asks to have the lookups made ahead of delivery, split into `partitions` partitions
  // by hash (cataloguePartition); false when they cannot be split (the attachments are
  // then looked up as they are delivered). Once split, lookUp may be called on several
  // threads at once, but for each partition from one thread at a time and in the order
  // of the attachments; it touches nothing but that partition. The attachment event
  // that follows, in order on the delivering thread, carries the result.
  virtual bool split(uint32_t partitions) = 0;
  virtual CatalogueResult lookUp(const AttachmentEntry& entry, uint64_t hash) = 0;

  // A hint that an attachment with this hash comes soon (see cataloguePrefetch): its
  // index slot (`entries` false) or, later, the entries that slot points to. Changes
  // nothing. While split, hints for a partition come from the thread that looks it up.
  virtual void prefetch(uint64_t hash, bool entries) const = 0;
};
