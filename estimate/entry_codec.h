// The one way an attachment entry is made and kept: the rule that makes an entry of an
// attachment's descriptor (whoever reads it: the scan, zdx stat), and the compact form
// in which entries are held by the thousand (the catalogue's records, the findings of a
// database, the records of a block read ahead): the fixed fields, then the digest when
// there is one, then the name's bytes without the unused rest of its array.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "estimate/attachment_entry.h"

// The name as an entry keeps it: the bytes of `name` up to its first NUL, at most
// `available` of them and at most 255, terminated. Names are compared and written in
// that form everywhere.
inline void setEntryName(AttachmentEntry* entry, const char* name, size_t available) {
  const size_t most = available < NAME_CAPACITY - 1 ? available : NAME_CAPACITY - 1;
  size_t n = 0;
  while (n < most && name[n] != '\0') {
    entry->name[n] = name[n];
    ++n;
  }
  entry->name[n] = '\0';
}

// The sizes as the descriptor declares them; the key is name length plus file size,
// wrapping at 32 bits.
inline void setEntrySizes(AttachmentEntry* entry, uint32_t nameLength, uint32_t fileSize,
                          uint32_t storedSize, uint16_t compressionType) {
  entry->nameLength = nameLength;
  entry->fileSize = fileSize;
  entry->key = nameLength + fileSize;
  entry->storedSize = storedSize;
  entry->compressionType = compressionType;
}

// Bytes of the entry's terminated name, never reading past its array.
inline uint32_t entryNameBytes(const AttachmentEntry& entry) {
  const void* end = memchr(entry.name, '\0', NAME_CAPACITY - 1);
  return end == nullptr ? NAME_CAPACITY - 1
                        : static_cast<uint32_t>(static_cast<const char*>(end) - entry.name);
}

// The fixed fields of a packed entry. The digest (when PACKED_HAS_DIGEST) and then the
// nameBytes bytes of the name follow at once; the whole takes packedEntryBytes, a
// multiple of 4, so packed entries laid one after another stay 4-byte aligned.
struct PackedEntry {
  uint32_t key;
  uint32_t fileSize;
  uint32_t storedSize;
  uint32_t nameLength;  // as declared, not the stored byte count
  uint32_t refCount;
  uint16_t compressionType;
  uint8_t nameBytes;  // bytes of the name held (at most 255)
  uint8_t flags;
};
static_assert(sizeof(PackedEntry) == 24);
constexpr uint8_t PACKED_HAS_DIGEST = 1;
static_assert(NAME_CAPACITY - 1 <= UINT8_MAX);

inline uint32_t packedEntryBytes(uint32_t nameBytes, bool hasDigest) {
  return (static_cast<uint32_t>(sizeof(PackedEntry)) + (hasDigest ? DIGEST_BYTES : 0) +
          nameBytes + 3u) &
         ~3u;
}
inline uint32_t packedEntryBytes(const PackedEntry& packed) {
  return packedEntryBytes(packed.nameBytes, (packed.flags & PACKED_HAS_DIGEST) != 0);
}

// The fixed fields of an entry whose name has nameBytes bytes (entryNameBytes).
inline PackedEntry packEntryFields(const AttachmentEntry& entry, uint32_t nameBytes) {
  return PackedEntry{entry.key,
                     entry.fileSize,
                     entry.storedSize,
                     entry.nameLength,
                     entry.refCount,
                     entry.compressionType,
                     static_cast<uint8_t>(nameBytes),
                     static_cast<uint8_t>(entry.hasDigest ? PACKED_HAS_DIGEST : 0)};
}
// Every field but the name and the digest back into an entry.
inline void unpackEntryFields(const PackedEntry& packed, AttachmentEntry* entry) {
  entry->key = packed.key;
  entry->fileSize = packed.fileSize;
  entry->storedSize = packed.storedSize;
  entry->nameLength = packed.nameLength;
  entry->refCount = packed.refCount;
  entry->compressionType = packed.compressionType;
  entry->hasDigest = (packed.flags & PACKED_HAS_DIGEST) != 0;
}

// Copies a name's bytes. Knowing a copy is at most 255 bytes, GCC expands it inline as a
// string instruction that is slow to start for the few bytes of a name (a tenth of a
// merge's time); the empty statement hides the bound, so the library's copy is called.
inline void copyNameBytes(char* to, const char* from, uint32_t bytes) {
  asm("" : "+r"(bytes));
  memcpy(to, from, bytes);
}

// Where a packed entry's digest and name lie, behind its fixed fields.
inline const uint8_t* packedDigest(const PackedEntry& packed) {
  return reinterpret_cast<const uint8_t*>(&packed) + sizeof(PackedEntry);
}
inline const char* packedName(const PackedEntry& packed) {
  return reinterpret_cast<const char*>(&packed) + sizeof(PackedEntry) +
         ((packed.flags & PACKED_HAS_DIGEST) ? DIGEST_BYTES : 0);
}

// Writes the entry, its name of nameBytes bytes (entryNameBytes) included, at `out`
// (any alignment, packedEntryBytes of room); returns the bytes written.
inline uint32_t packEntry(const AttachmentEntry& entry, uint32_t nameBytes, void* out) {
  const PackedEntry fields = packEntryFields(entry, nameBytes);
  char* at = static_cast<char*>(out);
  // Field by field: the whole from a temporary would be read back across its smaller
  // parts' stores, which stalls.
  auto put = [at](size_t offset, const auto& value) {
    memcpy(at + offset, &value, sizeof value);
  };
  put(offsetof(PackedEntry, key), fields.key);
  put(offsetof(PackedEntry, fileSize), fields.fileSize);
  put(offsetof(PackedEntry, storedSize), fields.storedSize);
  put(offsetof(PackedEntry, nameLength), fields.nameLength);
  put(offsetof(PackedEntry, refCount), fields.refCount);
  put(offsetof(PackedEntry, compressionType), fields.compressionType);
  put(offsetof(PackedEntry, nameBytes), fields.nameBytes);
  put(offsetof(PackedEntry, flags), fields.flags);
  at += sizeof fields;
  if (entry.hasDigest) {
    memcpy(at, entry.digest, DIGEST_BYTES);
    at += DIGEST_BYTES;
  }
  copyNameBytes(at, entry.name, nameBytes);
  // The bytes that round it up to 4 are never read.
  return packedEntryBytes(nameBytes, entry.hasDigest);
}

// Reads a packed entry (any alignment) back into `entry`, its name terminated; returns
// the bytes it took.
inline uint32_t unpackEntry(const void* in, AttachmentEntry* entry) {
  PackedEntry fields;
  memcpy(&fields, in, sizeof fields);
  unpackEntryFields(fields, entry);
  const char* at = static_cast<const char*>(in) + sizeof fields;
  if (entry->hasDigest) {
    memcpy(entry->digest, at, DIGEST_BYTES);
    at += DIGEST_BYTES;
  }
  copyNameBytes(entry->name, at, fields.nameBytes);
  entry->name[fields.nameBytes] = '\0';
  return packedEntryBytes(fields);
}
