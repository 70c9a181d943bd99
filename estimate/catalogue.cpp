// The attachment catalogue: a hash index over compact records, each a distinct
// attachment's fields followed by its name, packed one after another in large chunks,
// so insertion stays O(1) in any arrival order and memory stays close to the records'
// own size. The walk sorts once to give ascending key, newest first.
//
// A merge of millions of attachments is bound by cache misses, not by instructions:
// each slot of the index carries 32 bits of its record's hash, so probing past other
// records, and growing the index, never touch the records themselves; and a record's
// name lies right behind its fields, so recognising a duplicate touches one place.
#include "estimate/catalogue.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "estimate/entry_codec.h"

namespace {

constexpr uint32_t NO_ENTRY = 0xFFFFFFFFu;

// Records live in chunks of 1 MB and are 4-byte aligned, so a 32-bit reference holds
// the chunk number (14 bits) and the offset in 4-byte units (18 bits).
constexpr uint32_t CHUNK_SHIFT = 20;
constexpr uint32_t CHUNK_BYTES = 1u << CHUNK_SHIFT;
constexpr uint32_t UNIT_SHIFT = 2;
constexpr uint32_t OFFSET_BITS = CHUNK_SHIFT - UNIT_SHIFT;
constexpr uint32_t MAX_CHUNKS = (1u << (32 - OFFSET_BITS)) - 1;  // NO_ENTRY stays free
constexpr uint32_t FIRST_SLOTS = 16;
constexpr uint32_t FIRST_CHUNK_BYTES = 16u << 10;  // a record takes at most 316 bytes
constexpr uint32_t CHUNK_DOUBLINGS = 6;            // 16 KB .. 512 KB, then 1 MB each
// What clear() keeps: the first chunks (1008 KB in all), and a slot table of up to
// 8192 slots (64 KB), or a larger one while at least a quarter of it was in use.
constexpr uint32_t KEPT_CHUNKS = CHUNK_DOUBLINGS;
constexpr uint64_t KEPT_SLOTS = 8192;

// One slot of the index: the record's reference and the low 32 bits of its hash
// (which also give its home position, since the table never exceeds 2^32 slots).
struct Slot {
  uint32_t ref;  // NO_ENTRY: free
  uint32_t hash;
};

// One distinct attachment, packed (entry_codec.h): its fields, its digest when it has
// one, then its name's bytes.
using Record = PackedEntry;

// Asks for the cache line of `address`. GCC counts a prefetch as no effect at all, finds
// a function made of nothing else free of effects and drops its calls; the empty
// volatile statement is an effect it must keep, and costs nothing.
inline void fetchLine(const void* address) {
  __builtin_prefetch(address);
  asm volatile("" : : "r"(address));
}

uint64_t mix(uint64_t h) {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ull;
  h ^= h >> 33;
  return h;
}

uint64_t hashOf(uint32_t key, uint32_t fileSize, uint32_t storedSize, uint32_t nameLength,
                const char* name, uint32_t nameBytes) {
  uint64_t h = mix((static_cast<uint64_t>(key) << 32) ^ storedSize ^
                   (static_cast<uint64_t>(fileSize) << 17) ^ 0x9e3779b97f4a7c15ull);
  h = mix(h ^ nameLength ^ (static_cast<uint64_t>(nameBytes) << 40));
  uint32_t i = 0;
  for (; i + 8 <= nameBytes; i += 8) {
    uint64_t word;
    memcpy(&word, name + i, 8);
    h = (h ^ word) * 0x100000001b3ull;
    h ^= h >> 29;
  }
  uint64_t tail = 0;
  memcpy(&tail, name + i, nameBytes - i);
  return mix(h ^ tail);
}

// An entry matched by content is known by its digest alone.
uint64_t hashOfDigest(const uint8_t* digest) {
  uint64_t a, b;
  memcpy(&a, digest, 8);
  memcpy(&b, digest + 8, 8);
  return mix(a ^ mix(b ^ 0x6a09e667f3bcc908ull));
}

}  // namespace

class CatalogueIndex {
 public:
  CatalogueIndex() = default;
  CatalogueIndex(const CatalogueIndex&) = delete;
  CatalogueIndex& operator=(const CatalogueIndex&) = delete;
  ~CatalogueIndex() {
    for (uint32_t c = 0; c < chunkAllocated_; ++c) free(chunks_[c]);
    free(chunks_);
    free(chunkUsed_);
    free(slots_);
  }

  uint32_t size() const { return count_; }

  // Forgets every record. Memory for a catalogue of about the same size is kept (small
  // chunks and a slot table not much larger than the records need), so a run that fills
  // and empties one catalogue per database does not allocate and fault in fresh memory
  // for each.
  void clear() {
    const uint64_t capacity = slots_ == nullptr ? 0 : static_cast<uint64_t>(mask_) + 1;
    if (capacity > KEPT_SLOTS && capacity > 4 * static_cast<uint64_t>(count_)) {
      free(slots_);
      slots_ = nullptr;
      mask_ = 0;
    } else if (slots_ != nullptr) {
      memset(slots_, 0xFF, sizeof(Slot) * capacity);
    }
    while (chunkAllocated_ > KEPT_CHUNKS) free(chunks_[--chunkAllocated_]);
    chunkCount_ = 0;
    count_ = 0;
  }

  // The matching record, or nullptr.
  Record* find(const AttachmentEntry& probe, uint32_t nameBytes, uint64_t hash) {
    if (slots_ == nullptr) return nullptr;
    const uint32_t tag = static_cast<uint32_t>(hash);
    for (uint32_t s = tag & mask_;; s = (s + 1) & mask_) {
      const Slot slot = slots_[s];
      if (slot.ref == NO_ENTRY) return nullptr;
      if (slot.hash != tag) continue;
      Record& r = at(slot.ref);
      if (probe.hasDigest) {
        if ((r.flags & PACKED_HAS_DIGEST) &&
            memcmp(packedDigest(r), probe.digest, DIGEST_BYTES) == 0)
          return &r;
      } else if (!(r.flags & PACKED_HAS_DIGEST) && r.key == probe.key &&
                 r.storedSize == probe.storedSize && r.fileSize == probe.fileSize &&
                 r.nameLength == probe.nameLength && r.nameBytes == nameBytes &&
                 memcmp(packedName(r), probe.name, nameBytes) == 0) {
        return &r;
      }
    }
  }

  // Brings the home slot of `hash` towards the cache, and with `entries` also the
  // records of the slots there whose hash bits match (read from those slots, so they
  // should have been asked for earlier). Changes nothing.
  void prefetch(uint64_t hash, bool entries) const {
    if (slots_ == nullptr) return;
    const uint32_t tag = static_cast<uint32_t>(hash);
    uint32_t s = tag & mask_;
    if (!entries) {
      fetchLine(&slots_[s]);
      return;
    }
    // Only the first few probes: long runs are rare at this load.
    for (int probes = 0; probes < 4; ++probes, s = (s + 1) & mask_) {
      const Slot slot = slots_[s];
      if (slot.ref == NO_ENTRY) return;
      if (slot.hash == tag) fetchLine(&at(slot.ref));
    }
  }

  // Adds a new record with refCount 1; false when memory cannot be had (nothing is
  // added then, and the index stays as it was).
  bool add(const AttachmentEntry& source, uint32_t nameBytes, uint64_t hash) {
    if (count_ >= NO_ENTRY - 1) return false;
    const uint32_t bytes = packedEntryBytes(nameBytes, source.hasDigest);
    if (!reserveSlots() || !reserveRecord(bytes)) return false;

    const uint32_t chunk = chunkCount_ - 1;
    const uint32_t offset = chunkUsed_[chunk];
    packEntry(source, nameBytes, chunks_[chunk] + offset);
    reinterpret_cast<Record*>(chunks_[chunk] + offset)->refCount = 1;
    chunkUsed_[chunk] = offset + bytes;

    placeInSlots(
        Slot{(chunk << OFFSET_BITS) | (offset >> UNIT_SHIFT), static_cast<uint32_t>(hash)});
    ++count_;
    return true;
  }

  Record& at(uint32_t ref) const {
    char* base =
        chunks_[ref >> OFFSET_BITS] + ((ref & ((1u << OFFSET_BITS) - 1)) << UNIT_SHIFT);
    return *reinterpret_cast<Record*>(base);
  }

  // Calls visit(ref) for every record, in insertion order.
  template <typename Visit>
  void forEach(Visit visit) const {
    for (uint32_t c = 0; c < chunkCount_; ++c) {
      for (uint32_t offset = 0; offset < chunkUsed_[c];) {
        const uint32_t ref = (c << OFFSET_BITS) | (offset >> UNIT_SHIFT);
        const Record& r = at(ref);
        offset += packedEntryBytes(r);
        visit(ref);
      }
    }
  }

 private:
  void placeInSlots(Slot slot) {
    uint32_t s = slot.hash & mask_;
    while (slots_[s].ref != NO_ENTRY) s = (s + 1) & mask_;
    slots_[s] = slot;
  }

  // Keeps the load at most 3/4 after the coming insertion. When a larger table cannot
  // be had, the current one is kept while it still has a free slot to spare.
  bool reserveSlots() {
    const uint64_t capacity = slots_ == nullptr ? 0 : static_cast<uint64_t>(mask_) + 1;
    const uint64_t after = static_cast<uint64_t>(count_) + 1;
    if (after * 4 <= capacity * 3) return true;
    const uint64_t next = capacity == 0 ? FIRST_SLOTS : capacity * 2;
    Slot* grown =
        next <= (1ull << 32) / 2 ? static_cast<Slot*>(malloc(sizeof(Slot) * next)) : nullptr;
    if (grown == nullptr) return after < capacity;
    memset(grown, 0xFF, sizeof(Slot) * next);
    Slot* old = slots_;
    slots_ = grown;
    mask_ = static_cast<uint32_t>(next - 1);
    for (uint64_t s = 0; s < capacity; ++s) {
      if (old[s].ref != NO_ENTRY) placeInSlots(old[s]);
    }
    free(old);
    return true;
  }

  // Chunks start small and double up to CHUNK_BYTES, so the many small catalogues of a
  // run (one per database) cost little to make.
  static uint32_t chunkBytes(uint32_t chunk) {
    return chunk >= CHUNK_DOUBLINGS ? CHUNK_BYTES : FIRST_CHUNK_BYTES << chunk;
  }

  // Makes room for a record of `bytes` in the last chunk, starting a new one if needed.
  bool reserveRecord(uint32_t bytes) {
    if (chunkCount_ > 0 && chunkUsed_[chunkCount_ - 1] + bytes <= chunkBytes(chunkCount_ - 1))
      return true;
    if (chunkCount_ < chunkAllocated_) {  // one kept by clear()
      chunkUsed_[chunkCount_++] = 0;
      return true;
    }
    if (chunkCount_ >= MAX_CHUNKS) return false;
    if (chunkCount_ == chunkCapacity_) {
      const uint32_t next = chunkCapacity_ == 0 ? 8 : chunkCapacity_ * 2;
      char** grownChunks = static_cast<char**>(realloc(chunks_, sizeof(char*) * next));
      if (grownChunks == nullptr) return false;
      chunks_ = grownChunks;
      uint32_t* grownUsed =
          static_cast<uint32_t*>(realloc(chunkUsed_, sizeof(uint32_t) * next));
      if (grownUsed == nullptr) return false;
      chunkUsed_ = grownUsed;
      chunkCapacity_ = next;
    }
    char* fresh = static_cast<char*>(malloc(chunkBytes(chunkCount_)));
    if (fresh == nullptr) return false;
    chunks_[chunkCount_] = fresh;
    chunkUsed_[chunkCount_] = 0;
    ++chunkCount_;
    ++chunkAllocated_;
    return true;
  }

  char** chunks_ = nullptr;
  uint32_t* chunkUsed_ = nullptr;  // bytes used in each chunk
  uint32_t chunkCount_ = 0;
  uint32_t chunkCapacity_ = 0;
  uint32_t chunkAllocated_ = 0;  // chunks allocated: those in use, then kept ones
  Slot* slots_ = nullptr;
  uint32_t mask_ = 0;
  uint32_t count_ = 0;
};

// The partitions of a split catalogue, and the order in which their first occurrences
// were delivered (one byte each: the partition), from which the walk knows which entry
// is newer than which.
class CatalogueParts {
 public:
  CatalogueParts(uint32_t count, bool keepOrder)
      : count_(count), parts_(new CatalogueIndex[count]), orderLost_(!keepOrder) {}

  uint32_t count() const { return count_; }
  CatalogueIndex& part(uint64_t hash) { return parts_[cataloguePartition(hash, count_)]; }
  const CatalogueIndex& part(uint64_t hash) const {
    return parts_[cataloguePartition(hash, count_)];
  }
  const CatalogueIndex& at(uint32_t partition) const { return parts_[partition]; }
  uint32_t size() const {
    uint32_t total = 0;
    for (uint32_t p = 0; p < count_; ++p) total += parts_[p].size();
    return total;
  }
  void confirm(uint64_t hash) {
    if (orderLost_) return;
    try {
      order_.push_back(static_cast<uint8_t>(cataloguePartition(hash, count_)));
    } catch (const std::bad_alloc&) {
      orderLost_ = true;  // the walk then lists partition by partition
    }
  }
  const std::vector<uint8_t>& order() const { return order_; }
  bool orderLost() const { return orderLost_; }

 private:
  uint32_t count_;
  std::unique_ptr<CatalogueIndex[]> parts_;
  std::vector<uint8_t> order_;
  bool orderLost_ = false;
};

namespace {

CatalogueResult insertInto(CatalogueIndex& index, const AttachmentEntry& entry, uint64_t hash) {
  const uint32_t nameBytes = entryNameBytes(entry);
  if (Record* match = index.find(entry, nameBytes, hash)) {
    match->refCount += 1;
    return CatalogueResult::Duplicate;
  }
  return index.add(entry, nameBytes, hash) ? CatalogueResult::FirstSeen
                                           : CatalogueResult::NotStored;
}

// Every record of a catalogue, oldest first; false when memory for the list is lacking.
bool recordsInInsertionOrder(const AttachmentCatalogue& catalogue,
                             std::vector<const Record*>& records) {
  try {
    if (const CatalogueIndex* index = catalogue.index.get()) {
      records.reserve(index->size());
      index->forEach([&](uint32_t ref) { records.push_back(&index->at(ref)); });
      return true;
    }
    const CatalogueParts& parts = *catalogue.parts;
    std::vector<std::vector<const Record*>> byPart(parts.count());
    for (uint32_t p = 0; p < parts.count(); ++p) {
      const CatalogueIndex& index = parts.at(p);
      byPart[p].reserve(index.size());
      index.forEach([&](uint32_t ref) { byPart[p].push_back(&index.at(ref)); });
    }
    records.reserve(parts.size());
    std::vector<size_t> next(parts.count(), 0);
    if (!parts.orderLost()) {
      for (uint8_t p : parts.order()) {
        if (next[p] < byPart[p].size()) records.push_back(byPart[p][next[p]++]);
      }
    }
    // Entries never confirmed (or all of them, when the order was lost) come last.
    for (uint32_t p = 0; p < parts.count(); ++p) {
      for (; next[p] < byPart[p].size(); ++next[p]) records.push_back(byPart[p][next[p]]);
    }
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace

AttachmentCatalogue::AttachmentCatalogue() = default;
AttachmentCatalogue::~AttachmentCatalogue() = default;
AttachmentCatalogue::AttachmentCatalogue(AttachmentCatalogue&&) noexcept = default;
AttachmentCatalogue& AttachmentCatalogue::operator=(AttachmentCatalogue&&) noexcept = default;

uint32_t AttachmentCatalogue::size() const {
  return index ? index->size() : parts ? parts->size() : 0;
}

uint64_t catalogueHash(const AttachmentEntry& entry) {
  if (entry.hasDigest) return hashOfDigest(entry.digest);
  return hashOf(entry.key, entry.fileSize, entry.storedSize, entry.nameLength, entry.name,
                entryNameBytes(entry));
}

bool catalogueSplit(AttachmentCatalogue& catalogue, uint32_t partitions, bool keepOrder) {
  if (partitions < 2 || partitions > 256) return false;
  if (catalogue.parts) return catalogue.parts->count() == partitions;
  if (catalogue.index && catalogue.index->size() != 0) return false;
  CatalogueParts* parts = new (std::nothrow) CatalogueParts(partitions, keepOrder);
  if (parts == nullptr) return false;
  catalogue.index.reset();
  catalogue.parts.reset(parts);
  return true;
}

void cataloguePrefetch(const AttachmentCatalogue& catalogue, uint64_t hash, bool entries) {
  if (const CatalogueIndex* index = catalogue.index.get()) {
    index->prefetch(hash, entries);
  } else if (catalogue.parts) {
    catalogue.parts->part(hash).prefetch(hash, entries);
  }
}

CatalogueResult catalogueInsert(AttachmentCatalogue& catalogue, const AttachmentEntry& entry,
                                uint64_t hash) {
  if (catalogue.parts) {
    const CatalogueResult found = insertInto(catalogue.parts->part(hash), entry, hash);
    if (found == CatalogueResult::FirstSeen) catalogue.parts->confirm(hash);
    return found;
  }
  if (!catalogue.index) {
    catalogue.index.reset(new (std::nothrow) CatalogueIndex);
    if (!catalogue.index) return CatalogueResult::NotStored;
  }
  return insertInto(*catalogue.index, entry, hash);
}

CatalogueResult catalogueInsertInPartition(AttachmentCatalogue& catalogue,
                                           const AttachmentEntry& entry, uint64_t hash) {
  if (!catalogue.parts) return catalogueInsert(catalogue, entry, hash);
  return insertInto(catalogue.parts->part(hash), entry, hash);
}

void catalogueConfirmFirstSeen(AttachmentCatalogue& catalogue, uint64_t hash) {
  if (catalogue.parts) catalogue.parts->confirm(hash);
}

void catalogueWalk(const AttachmentCatalogue& catalogue, uint32_t mode,
                   const CatalogueVisitor& visit) {
  // Only a verbose listing prints anything, so other walks have nothing to do.
  if ((mode & 1u) == 0 || !visit) return;
  if (catalogue.size() == 0) return;

  // Each record by insertion number, and one sort key per record: key ascending, then
  // insertion number descending (the newest of equal keys first).
  std::vector<const Record*> records;
  const bool listed = recordsInInsertionOrder(catalogue, records);
  const uint32_t count = static_cast<uint32_t>(records.size());
  uint64_t* order = listed ? static_cast<uint64_t*>(malloc(sizeof(uint64_t) * count)) : nullptr;
  if (order != nullptr) {
    for (uint32_t i = 0; i < count; ++i)
      order[i] = (static_cast<uint64_t>(records[i]->key) << 32) | (NO_ENTRY - i);
    std::sort(order, order + count);
  }

  AttachmentEntry view;
  auto show = [&](const Record& r) {
    unpackEntry(&r, &view);
    visit(view);
  };
  if (order != nullptr) {
    for (uint32_t n = 0; n < count; ++n) {
      show(*records[NO_ENTRY - static_cast<uint32_t>(order[n] & NO_ENTRY)]);
    }
  } else if (listed) {
    for (const Record* r : records) show(*r);
  } else {
    // Without memory for the order, every entry is still listed, in insertion order.
    if (catalogue.index) {
      catalogue.index->forEach([&](uint32_t ref) { show(catalogue.index->at(ref)); });
    } else {
      for (uint32_t p = 0; p < catalogue.parts->count(); ++p) {
        const CatalogueIndex& index = catalogue.parts->at(p);
        index.forEach([&](uint32_t ref) { show(index.at(ref)); });
      }
    }
  }
  free(order);
}

void catalogueClear(AttachmentCatalogue& catalogue) {
  if (catalogue.index) {
    catalogue.index->clear();
  } else {
    catalogue.parts.reset();
  }
}

void catalogueRelease(AttachmentCatalogue& catalogue) {
  catalogue.index.reset();
  catalogue.parts.reset();
}
