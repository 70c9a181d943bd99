// AttachmentCatalogue: the distinct attachments counted into one record, used to
// recognise duplicates and to list them.
//
// Two attachments are the same when key, storedSize, fileSize, nameLength and name
// (bytes, case-sensitive) are all equal. Insertion is expected O(1) whatever the
// arrival order (a hash index); names live in an arena, so a distinct attachment costs
// its fixed fields plus its name's length. The walk visits entries in ascending key
// order, and among equal keys the most recently inserted first.
#pragma once

#include <cstdint>
#include <memory>

struct AttachmentEntry;
struct DatabaseEstimate;
class CatalogueIndex;  // defined in catalogue.cpp

struct AttachmentCatalogue {
  std::unique_ptr<CatalogueIndex> index;  // null while empty
  AttachmentCatalogue();
  ~AttachmentCatalogue();
  AttachmentCatalogue(AttachmentCatalogue&&) noexcept;
  AttachmentCatalogue& operator=(AttachmentCatalogue&&) noexcept;
  uint32_t size() const;  // distinct entries
};

// Counts one attachment into record (rules A-D) and its catalogue, and into the size
// buckets when countBuckets. The entry is copied; its key is used as given.
// When memory for a new entry cannot be had, the attachment is counted as a first
// occurrence but not catalogued.
void catalogueInsert(DatabaseEstimate& record, const AttachmentEntry& entry, bool countBuckets);

// The entry's hash as catalogueInsert computes it, for readers that insert one entry into
// two catalogues (computed once) or look ahead.
uint64_t catalogueHash(const AttachmentEntry& entry);
// catalogueInsert with the entry's catalogueHash given.
void catalogueInsertHashed(DatabaseEstimate& record, const AttachmentEntry& entry,
                           uint64_t hash, bool countBuckets);
// A hint that an entry with this hash will be inserted soon: asks the memory system for
// the place in the index where it would be looked up (`entries` false), or, a little
// later, for the catalogued entries found there (`entries` true). Changes nothing; a
// reader that parses records ahead of inserting them hides most of the cache misses of
// a large catalogue this way.
void cataloguePrefetch(const DatabaseEstimate& record, uint64_t hash, bool entries);

// Receives each entry of a walk, with the record and the listing mode.
using CatalogueVisitor = void (*)(const DatabaseEstimate& record, const AttachmentEntry& entry,
                                  uint32_t mode);
// Visits the record's entries in catalogue order. Every caller passes mode 3 when
// FLAG_VERBOSE is set and 2 otherwise. Only a mode with its lowest bit set lists
// anything, so a walk whose mode has that bit clear visits nothing at all. The entry
// handed to the visitor is a view valid during the call only. Should memory for the
// ordering be lacking, every entry is still visited, in insertion order.
void catalogueWalk(const DatabaseEstimate& record, uint32_t mode, CatalogueVisitor visit);
// Frees every entry; the catalogue is empty afterwards. Releasing an empty one is a
// no-op.
void catalogueRelease(DatabaseEstimate& record);
