// The attachment catalogue: a hash index over compact entries, with names kept in an
// arena, so insertion stays O(1) in any arrival order and memory stays close to the
// entries' own size. The walk sorts once to give ascending key, newest first.
#include "estimate/catalogue.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "estimate/records.h"

namespace {

constexpr uint32_t NO_ENTRY = 0xFFFFFFFFu;
constexpr uint32_t MAX_NAME = NAME_CAPACITY - 1;

constexpr uint32_t ENTRY_CHUNK_SHIFT = 10;  // 1024 entries per chunk
constexpr uint32_t ENTRY_CHUNK = 1u << ENTRY_CHUNK_SHIFT;
constexpr uint32_t NAME_CHUNK = 64u * 1024u;  // bytes; a name never straddles chunks
constexpr uint32_t FIRST_SLOTS = 16;

// One distinct attachment, without its name bytes (those are in the arena).
struct Entry {
  uint32_t key;
  uint32_t fileSize;
  uint32_t storedSize;
  uint32_t nameLength;  // as declared, not the stored byte count
  uint32_t refCount;
  uint32_t nameChunk;
  uint32_t nameOffset;
  uint16_t compressionType;
  uint8_t nameBytes;  // bytes of the name held in the arena (at most 255)
};

// Bytes of the terminated name, never reading past its array.
uint32_t storedNameLength(const AttachmentEntry& entry) {
  const void* end = memchr(entry.name, '\0', MAX_NAME);
  return end == nullptr ? MAX_NAME
                        : static_cast<uint32_t>(static_cast<const char*>(end) - entry.name);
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

// Grows a plain pointer array by doubling; false when memory cannot be had.
template <typename T>
bool growPointers(T**& array, uint32_t& capacity, uint32_t needed) {
  if (needed <= capacity) return true;
  uint32_t next = capacity == 0 ? 8 : capacity * 2;
  while (next < needed) next *= 2;
  void* grown = realloc(array, sizeof(T*) * next);
  if (grown == nullptr) return false;
  array = static_cast<T**>(grown);
  capacity = next;
  return true;
}

}  // namespace

class CatalogueIndex {
 public:
  CatalogueIndex() = default;
  CatalogueIndex(const CatalogueIndex&) = delete;
  CatalogueIndex& operator=(const CatalogueIndex&) = delete;
  ~CatalogueIndex() {
    for (uint32_t c = 0; c < entryChunkCount_; ++c) free(entryChunks_[c]);
    free(entryChunks_);
    for (uint32_t c = 0; c < nameChunkCount_; ++c) free(nameChunks_[c]);
    free(nameChunks_);
    free(slots_);
  }

  uint32_t size() const { return count_; }

  // The matching entry, or nullptr.
  Entry* find(const AttachmentEntry& probe, uint32_t nameBytes, uint64_t hash) {
    if (slots_ == nullptr) return nullptr;
    for (uint32_t s = static_cast<uint32_t>(hash) & mask_;; s = (s + 1) & mask_) {
      const uint32_t index = slots_[s];
      if (index == NO_ENTRY) return nullptr;
      Entry& e = at(index);
      if (e.key == probe.key && e.storedSize == probe.storedSize &&
          e.fileSize == probe.fileSize && e.nameLength == probe.nameLength &&
          e.nameBytes == nameBytes && memcmp(nameOf(e), probe.name, nameBytes) == 0) {
        return &e;
      }
    }
  }

  // Adds a new entry with refCount 1; false when memory cannot be had (nothing is
  // added then, and the index stays as it was).
  bool add(const AttachmentEntry& source, uint32_t nameBytes, uint64_t hash) {
    if (count_ >= NO_ENTRY - 1) return false;
    if (!reserveSlots() || !reserveEntry() || !reserveName(nameBytes)) return false;

    Entry& e = at(count_);
    e.key = source.key;
    e.fileSize = source.fileSize;
    e.storedSize = source.storedSize;
    e.nameLength = source.nameLength;
    e.refCount = 1;
    e.nameChunk = nameChunkCount_ - 1;
    e.nameOffset = nameUsed_;
    e.compressionType = source.compressionType;
    e.nameBytes = static_cast<uint8_t>(nameBytes);
    memcpy(nameChunks_[e.nameChunk] + nameUsed_, source.name, nameBytes);
    nameUsed_ += nameBytes;

    placeInSlots(count_, hash);
    ++count_;
    return true;
  }

  Entry& at(uint32_t index) {
    return entryChunks_[index >> ENTRY_CHUNK_SHIFT][index & (ENTRY_CHUNK - 1)];
  }
  const Entry& at(uint32_t index) const {
    return entryChunks_[index >> ENTRY_CHUNK_SHIFT][index & (ENTRY_CHUNK - 1)];
  }
  const char* nameOf(const Entry& e) const { return nameChunks_[e.nameChunk] + e.nameOffset; }

 private:
  void placeInSlots(uint32_t index, uint64_t hash) {
    uint32_t s = static_cast<uint32_t>(hash) & mask_;
    while (slots_[s] != NO_ENTRY) s = (s + 1) & mask_;
    slots_[s] = index;
  }

  // Keeps the load at most 3/4 after the coming insertion. When a larger table cannot
  // be had, the current one is kept while it still has a free slot to spare.
  bool reserveSlots() {
    const uint64_t capacity = slots_ == nullptr ? 0 : static_cast<uint64_t>(mask_) + 1;
    const uint64_t after = static_cast<uint64_t>(count_) + 1;
    if (after * 4 <= capacity * 3) return true;
    const uint64_t next = capacity == 0 ? FIRST_SLOTS : capacity * 2;
    uint32_t* grown = next <= (1ull << 32) / 2
                          ? static_cast<uint32_t*>(malloc(sizeof(uint32_t) * next))
                          : nullptr;
    if (grown == nullptr) return after < capacity;
    memset(grown, 0xFF, sizeof(uint32_t) * next);
    free(slots_);
    slots_ = grown;
    mask_ = static_cast<uint32_t>(next - 1);
    for (uint32_t i = 0; i < count_; ++i) {
      const Entry& e = at(i);
      placeInSlots(
          i, hashOf(e.key, e.fileSize, e.storedSize, e.nameLength, nameOf(e), e.nameBytes));
    }
    return true;
  }

  bool reserveEntry() {
    const uint32_t chunk = count_ >> ENTRY_CHUNK_SHIFT;
    if (chunk < entryChunkCount_) return true;
    if (!growPointers(entryChunks_, entryChunkCapacity_, chunk + 1)) return false;
    Entry* fresh = static_cast<Entry*>(malloc(sizeof(Entry) * ENTRY_CHUNK));
    if (fresh == nullptr) return false;
    entryChunks_[entryChunkCount_++] = fresh;
    return true;
  }

  bool reserveName(uint32_t nameBytes) {
    if (nameChunkCount_ > 0 && nameUsed_ + nameBytes <= NAME_CHUNK) return true;
    if (!growPointers(nameChunks_, nameChunkCapacity_, nameChunkCount_ + 1)) return false;
    char* fresh = static_cast<char*>(malloc(NAME_CHUNK));
    if (fresh == nullptr) return false;
    nameChunks_[nameChunkCount_++] = fresh;
    nameUsed_ = 0;
    return true;
  }

  Entry** entryChunks_ = nullptr;
  uint32_t entryChunkCount_ = 0;
  uint32_t entryChunkCapacity_ = 0;
  char** nameChunks_ = nullptr;
  uint32_t nameChunkCount_ = 0;
  uint32_t nameChunkCapacity_ = 0;
  uint32_t nameUsed_ = 0;  // bytes used in the last name chunk
  uint32_t* slots_ = nullptr;
  uint32_t mask_ = 0;
  uint32_t count_ = 0;
};

AttachmentCatalogue::AttachmentCatalogue() = default;
AttachmentCatalogue::~AttachmentCatalogue() = default;
AttachmentCatalogue::AttachmentCatalogue(AttachmentCatalogue&&) noexcept = default;
AttachmentCatalogue& AttachmentCatalogue::operator=(AttachmentCatalogue&&) noexcept = default;

uint32_t AttachmentCatalogue::size() const { return index ? index->size() : 0; }

void catalogueInsert(DatabaseEstimate& record, const AttachmentEntry& entry,
                     bool countBuckets) {
  const uint32_t storedSize = entry.storedSize;
  countRuleA(record, entry);
  if (storedSize < gRunTotals.minObjectSize) return;

  const uint32_t nameBytes = storedNameLength(entry);
  const uint64_t hash =
      hashOf(entry.key, entry.fileSize, storedSize, entry.nameLength, entry.name, nameBytes);
  AttachmentCatalogue& catalogue = record.catalogue;
  Entry* match = catalogue.index ? catalogue.index->find(entry, nameBytes, hash) : nullptr;
  if (match != nullptr) {
    match->refCount += 1;
    countDuplicate(record, storedSize);
  } else {
    // Counted as a first occurrence even when it cannot be catalogued for want of
    // memory; a later copy then counts as new again.
    countFirstOccurrence(record, storedSize);
    if (!catalogue.index) catalogue.index.reset(new (std::nothrow) CatalogueIndex);
    if (catalogue.index) catalogue.index->add(entry, nameBytes, hash);
  }
  if (countBuckets) countBucket(storedSize, match == nullptr);
}

void catalogueWalk(const DatabaseEstimate& record, uint32_t mode, CatalogueVisitor visit) {
  // Only a verbose listing prints anything, so other walks have nothing to do.
  if ((mode & 1u) == 0 || visit == nullptr) return;
  const CatalogueIndex* index = record.catalogue.index.get();
  if (index == nullptr || index->size() == 0) return;
  const uint32_t count = index->size();

  // One sort key per entry: key ascending, then insertion index descending (the
  // newest of equal keys first).
  uint64_t* order = static_cast<uint64_t*>(malloc(sizeof(uint64_t) * count));
  if (order != nullptr) {
    for (uint32_t i = 0; i < count; ++i) {
      order[i] = (static_cast<uint64_t>(index->at(i).key) << 32) | (NO_ENTRY - i);
    }
    std::sort(order, order + count);
  }

  AttachmentEntry view;
  for (uint32_t n = 0; n < count; ++n) {
    // Without memory for the order, every entry is still listed, in insertion order.
    const uint32_t i =
        order != nullptr ? NO_ENTRY - static_cast<uint32_t>(order[n] & NO_ENTRY) : n;
    const Entry& e = index->at(i);
    view.key = e.key;
    memcpy(view.name, index->nameOf(e), e.nameBytes);
    view.name[e.nameBytes] = '\0';
    view.nameLength = e.nameLength;
    view.fileSize = e.fileSize;
    view.storedSize = e.storedSize;
    view.compressionType = e.compressionType;
    view.refCount = e.refCount;
    visit(record, view, mode);
  }
  free(order);
}

void catalogueRelease(DatabaseEstimate& record) { record.catalogue.index.reset(); }
