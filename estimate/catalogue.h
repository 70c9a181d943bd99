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
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "estimate/attachment_entry.h"

class CatalogueIndex;  // defined in catalogue.cpp

struct AttachmentCatalogue {
  std::unique_ptr<CatalogueIndex> index;  // null while empty
  AttachmentCatalogue();
  ~AttachmentCatalogue();
  AttachmentCatalogue(AttachmentCatalogue&&) noexcept;
  AttachmentCatalogue& operator=(AttachmentCatalogue&&) noexcept;
  uint32_t size() const;  // distinct entries
};

// What catalogueInsert found. A first occurrence that could not be stored (memory ran
// out) is reported as such, so the caller can say the figures are no longer exact.
enum class CatalogueResult : uint8_t { FirstSeen, Duplicate, NotStored };

// The entry's hash, for readers that insert one entry into several catalogues (computed
// once) or look ahead.
uint64_t catalogueHash(const AttachmentEntry& entry);

// Looks the entry up by its identity: a duplicate raises the stored entry's reference
// count; a new one is stored with reference count 1. The entry is copied.
CatalogueResult catalogueInsert(AttachmentCatalogue& catalogue, const AttachmentEntry& entry,
                                uint64_t hash);

// A hint that an entry with this hash will be inserted soon: asks the memory system for
// the place in the index where it would be looked up (`entries` false), or, a little
// later, for the catalogued entries found there (`entries` true). Changes nothing; a
// reader that parses records ahead of inserting them hides most of the cache misses of
// a large catalogue this way.
void cataloguePrefetch(const AttachmentCatalogue& catalogue, uint64_t hash, bool entries);

// Receives each entry of a walk; the entry is a view valid during the call only.
using CatalogueVisitor = std::function<void(const AttachmentEntry& entry)>;
// Visits the entries in catalogue order, but only when mode has its lowest bit set (the
// verbose listing, mode 3); any other mode visits nothing at all. Should memory for the
// ordering be lacking, every entry is still visited, in insertion order.
void catalogueWalk(const AttachmentCatalogue& catalogue, uint32_t mode,
                   const CatalogueVisitor& visit);
// Frees every entry; the catalogue is empty afterwards. Releasing an empty one is a
// no-op.
void catalogueRelease(AttachmentCatalogue& catalogue);
