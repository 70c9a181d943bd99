// Reads a file the user wants to attach and prepares its stored form: the name, size and
// modification time the descriptor records, and the bytes compressed as asked.
#pragma once

#include <cstdint>
#include <string>

#include "common/sha256.h"

struct AttachmentFile {
  std::string name;  // last path component, bytes as the user gave them
  uint32_t fileSize = 0;
  int64_t modified = 0;   // seconds since 1970-01-01 UTC
  std::string stored;     // the object's bytes (compressed when asked)
  Sha256Digest digest{};  // of the file's own bytes, before compression
};

// The largest object the database can hold in one value: SQLite's length limit, less
// room for the rest of the row.
uint64_t LargestStoredObject();

// Checks, without reading the data, that path names a regular file that can be attached:
// its size fits the descriptor and, stored without compression, the database. Cheap, so
// that every file is checked before anything is written.
bool CheckAttachmentFile(const std::string& path, uint16_t compression, std::string* error);

// Reads and compresses the file. Fails with a clear message when the stored form is too
// large for the database.
bool LoadAttachmentFile(const std::string& path, uint16_t compression, AttachmentFile* out,
                        std::string* error);
