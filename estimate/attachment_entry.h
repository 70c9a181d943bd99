// AttachmentEntry: one attachment as the estimator knows it, whoever found it (a scan of
// a database or a record of a data file).
#pragma once

#include <cstdint>

#include "common/limits.h"

constexpr uint32_t NAME_CAPACITY = TEXT_CAPACITY;  // names and paths keep at most 255 bytes
// A content digest is a SHA-256: 32 bytes.
constexpr uint32_t DIGEST_BYTES = 32;

struct AttachmentEntry {
  uint32_t key;              // nameLength + fileSize, 32-bit wrapping
  char name[NAME_CAPACITY];  // terminated; at most 255 bytes of the stored name
  uint32_t nameLength;       // as the descriptor declares it
  uint32_t fileSize;         // bytes, as declared
  uint32_t storedSize;       // bytes the object occupies in the database
  uint16_t compressionType;  // 0..3 named; other values kept as they come
  uint32_t refCount;         // 0 when handed to the catalogue
  // Matching by content: the SHA-256 of the attachment's bytes, when known. An entry
  // with a digest is the same as another exactly when their digests are equal.
  bool hasDigest;
  uint8_t digest[DIGEST_BYTES];
};
