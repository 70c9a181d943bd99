// ZdxWriter: writes ZDX databases in exactly the format the runtime reads. Used by the
// zdx tool, the test fixtures, the demo server and the benchmarks, so every ZDX file
// this project makes comes from this one place.
//
// Errors are values: every call returns false (and sets error()) on failure; nothing
// throws. Writes happen in one transaction committed by Close().
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/sha256.h"

struct sqlite3;
struct sqlite3_stmt;

// Compression codes of the attachment descriptor.
enum ZdxCompression : uint16_t {
  ZDX_COMPRESSION_NONE = 0,
  ZDX_COMPRESSION_HUFFMAN = 1,
  ZDX_COMPRESSION_LZ1 = 2,
  ZDX_COMPRESSION_HUFFMAN_LZ1 = 3,
};

class ZdxWriter {
 public:
  // Creates a new, empty ZDX database; fails when the file already exists. The digests
  // table is made with the first digest added.
  static std::unique_ptr<ZdxWriter> Create(const std::string& path, std::string* error);
  // Opens an existing ZDX database for adding notes (checks it is one).
  static std::unique_ptr<ZdxWriter> Open(const std::string& path, std::string* error);
  ~ZdxWriter();

  // Adds a note of the given class (1: document); returns its id (ids grow from 1).
  bool AddNote(uint16_t noteClass, uint32_t* noteId);
  // Adds an object. data == nullptr makes a sparse object of storedSize zero bytes;
  // otherwise storedSize must equal the data length.
  bool AddObject(uint16_t objectType, uint32_t storedSize, const void* data,
                 uint32_t* objectId);
  // Records the SHA-256 of an object's original (decoded, uncompressed) bytes in the
  // digests table, creating the table when the database has none yet.
  bool AddDigest(uint32_t objectId, const Sha256Digest& sha256);
  // Adds a row to the optional mailbox table (made with the first row): the mailbox the
  // database was imported from, by its path relative to the store, and its bytes on disk.
  bool AddMailbox(const std::string& path, uint64_t bytes);
  // Adds an item at the next seq of the note; value is the whole stored value
  // (type word included), written as given, so damaged values can be made too.
  bool AddRawItem(uint32_t noteId, const std::string& name, const std::string& value);
  // Adds a $FILE attachment item (type word 3, the 24-byte descriptor, the name).
  // nameLength is the declared length; pass name.size() for a sound item.
  bool AddAttachmentItem(uint32_t noteId, const std::string& name, uint32_t objectId,
                         uint32_t fileSize, uint16_t compression, int64_t modified,
                         uint16_t objectType = 0);
  bool AddAttachmentItemDeclared(uint32_t noteId, const std::string& name,
                                 uint16_t declaredNameLength, uint32_t objectId,
                                 uint32_t fileSize, uint16_t compression, int64_t modified,
                                 uint16_t objectType = 0);
  // Encodes a $FILE value (type word 3, descriptor, name bytes).
  static std::string EncodeAttachmentValue(const std::string& name, uint16_t declaredNameLength,
                                           uint32_t objectId, uint32_t fileSize,
                                           uint16_t compression, int64_t modified,
                                           uint16_t objectType);
  // The largest value (object bytes, item value) the database takes, in bytes.
  uint64_t LargestValue() const;
  // Runs arbitrary SQL (fixtures that break the format on purpose).
  bool Exec(const std::string& sql);
  // Commits and closes; false when the commit failed.
  bool Close();

  const std::string& error() const { return error_; }

 private:
  ZdxWriter() = default;
  bool Prepare();
  sqlite3* db_ = nullptr;
  sqlite3_stmt* insertNote_ = nullptr;
  sqlite3_stmt* insertItem_ = nullptr;
  sqlite3_stmt* insertObject_ = nullptr;
  sqlite3_stmt* insertDigest_ = nullptr;  // prepared with the first digest
  bool hasDigests_ = false;               // the digests table exists
  uint32_t nextNoteId_ = 1;
  uint32_t nextObjectId_ = 1;
  std::string error_;
};

// Compresses data as the descriptor's compression code says (zlib raw deflate:
// Huffman-only strategy for Huffman, default deflate for LZ1, Huffman-only again for
// Huffman on LZ1 servers); NONE returns the data unchanged.
bool ZdxCompress(const std::string& data, uint16_t compression, std::string* out);
