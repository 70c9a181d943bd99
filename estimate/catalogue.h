// AttachmentCatalogue: an index of distinct attachments, used to recognise duplicates and
// to list them. It only answers "seen before?"; what a duplicate counts for is decided
// by the counting rules of the records.
//
// Two attachments are the same when key, storedSize, fileSize, nameLength and name
// (bytes, case-sensitive, at most 255 kept) are all equal; or, for entries that carry a
// content digest (matching by content), when their digests are equal. An entry with a
// digest never matches one without. Insertion is expected O(1)
// whatever the arrival order (a hash index); a distinct attachment costs its fixed
// fields plus its name's length. The walk visits entries in ascending key order, and
// among equal keys the most recently inserted first.
//
// A catalogue may be split into partitions by hash (catalogueSplit), so that several
// threads can look entries up at once, each in a partition of its own, without a lock:
// an entry's duplicates always fall into its own partition, so each partition, seeing
// its entries in the order they come, decides exactly what one whole catalogue would.
// The order of first occurrences across partitions, which the walk needs, is then told
// by whoever delivers the entries in order (catalogueConfirmFirstSeen).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "estimate/attachment_entry.h"
#include "estimate/catalogue_result.h"

class CatalogueIndex;  // defined in catalogue.cpp
class CatalogueParts;  // defined in catalogue.cpp

struct AttachmentCatalogue {
  std::unique_ptr<CatalogueIndex> index;  // null while empty or split
  std::unique_ptr<CatalogueParts> parts;  // the partitions of a split catalogue
  AttachmentCatalogue();
  ~AttachmentCatalogue();
  AttachmentCatalogue(AttachmentCatalogue&&) noexcept;
  AttachmentCatalogue& operator=(AttachmentCatalogue&&) noexcept;
  uint32_t size() const;  // distinct entries
};

// catalogueInsert says what it found as a CatalogueResult (catalogue_result.h).

// The entry's hash, for readers that insert one entry into several catalogues (computed
// once) or look ahead.
uint64_t catalogueHash(const AttachmentEntry& entry);

// Looks the entry up by its identity: a duplicate raises the stored entry's reference
// count; a new one is stored with reference count 1. The entry is copied.
CatalogueResult catalogueInsert(AttachmentCatalogue& catalogue, const AttachmentEntry& entry,
                                uint64_t hash);

// Splits an empty catalogue into `partitions` (2 to 256) partitions; false when the
// catalogue is not empty, already split another way, or memory is lacking (it stays as
// it was). Splitting it the same way again is a no-op that returns true. keepOrder
// false: the catalogue will not be walked, so the order of first occurrences (a byte
// each) is not kept; a walk would then list partition by partition.
bool catalogueSplit(AttachmentCatalogue& catalogue, uint32_t partitions, bool keepOrder = true);
// The partition of a hash among `partitions`.
inline uint32_t cataloguePartition(uint64_t hash, uint32_t partitions) {
  return static_cast<uint32_t>(((hash >> 32) * partitions) >> 32);
}
// The insertion of a split catalogue's lookahead: looks the entry up (and stores a new
// one) in its own partition only. Calls for different partitions may run at once on
// different threads; calls for one partition must come in the order of the entries.
// The walk learns of a first occurrence only from catalogueConfirmFirstSeen.
CatalogueResult catalogueInsertInPartition(AttachmentCatalogue& catalogue,
                                           const AttachmentEntry& entry, uint64_t hash);
// Says, in the order the entries are delivered, that the entry with this hash was a
// first occurrence found by catalogueInsertInPartition (one call for each).
void catalogueConfirmFirstSeen(AttachmentCatalogue& catalogue, uint64_t hash);

// A hint that an entry with this hash will be inserted soon: asks the memory system for
// the place in the index where it would be looked up (`entries` false), or, a little
// later, for the catalogued entries found there (`entries` true). Changes nothing; a
// reader that parses records ahead of inserting them hides most of the cache misses of
// a large catalogue this way.
void cataloguePrefetch(const AttachmentCatalogue& catalogue, uint64_t hash, bool entries);

// Receives each entry of a walk; the entry is a view valid during the call only.
using CatalogueVisitor = std::function<void(const AttachmentEntry& entry)>;
// The walk mode that visits every entry (the verbose listing's); a walk of mode
// CATALOGUE_WALK_NONE visits nothing.
constexpr uint32_t CATALOGUE_WALK_ALL = 3;
constexpr uint32_t CATALOGUE_WALK_NONE = 2;
// Visits the entries in catalogue order, but only when mode has its lowest bit set (the
// verbose listing, mode 3); any other mode visits nothing at all. Should memory for the
// ordering be lacking, every entry is still visited, in insertion order. Entries of a
// split catalogue whose first occurrence was not confirmed come after the others.
void catalogueWalk(const AttachmentCatalogue& catalogue, uint32_t mode,
                   const CatalogueVisitor& visit);
// Empties the catalogue, keeping some of its memory for the next use (a split
// catalogue is released).
void catalogueClear(AttachmentCatalogue& catalogue);
// Frees every entry; the catalogue is empty afterwards. Releasing an empty one is a
// no-op.
void catalogueRelease(AttachmentCatalogue& catalogue);
