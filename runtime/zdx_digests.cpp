// Content digests of a database's objects: the optional digests table, read once per
// snapshot, and the SHA-256 of an object's data for objects without a row.
#include <sqlite3.h>
#include <zlib.h>

#include <algorithm>

#include "runtime/zdx_database.h"

namespace rt {
namespace {

constexpr size_t kPiece = 64 * 1024;

// An object's data, read in pieces through an incremental blob handle, so that no
// attachment is held whole in memory.
class BlobReader {
 public:
  ~BlobReader() {
    if (blob_ != nullptr) sqlite3_blob_close(blob_);
  }
  // SQLITE_OK, or why the data cannot be opened (a sparse object's NULL among them).
  int open(sqlite3* db, uint32_t objectId) {
    int rc = sqlite3_blob_open(db, "main", "objects", "data", objectId, 0, &blob_);
    if (rc == SQLITE_OK) size_ = sqlite3_blob_bytes(blob_);
    return rc;
  }
  // Reads the next piece into buffer; *got 0 at the end.
  int next(unsigned char* buffer, int* got) {
    *got = std::min(static_cast<int>(kPiece), size_ - offset_);
    if (*got <= 0) {
      *got = 0;
      return SQLITE_OK;
    }
    int rc = sqlite3_blob_read(blob_, buffer, *got, offset_);
    offset_ += *got;
    return rc;
  }

 private:
  sqlite3_blob* blob_ = nullptr;
  int size_ = 0;
  int offset_ = 0;
};

}  // namespace

RtStatus ZdxDatabase::LoadDigests() {
  digestsLoaded_ = true;
  digests_.clear();
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db_, "SELECT object_id, sha256 FROM digests ORDER BY object_id",
                              -1, &st, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(st);
    // A file without the table is a valid file: nothing is known from it. Anything
    // else is a read failure of the snapshot.
    const int primary = rc & 0xff;
    return primary == SQLITE_ERROR ? RtStatus{0} : Failed(rc);
  }
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    const int64_t id = sqlite3_column_int64(st, 0);
    if (id < 1 || id > 0xffffffffLL) continue;
    if (sqlite3_column_type(st, 1) != SQLITE_BLOB || sqlite3_column_bytes(st, 1) != 32)
      continue;  // a row of the wrong form leaves that object's digest unknown
    std::pair<uint32_t, Sha256Digest> row;
    row.first = static_cast<uint32_t>(id);
    std::copy_n(static_cast<const uint8_t*>(sqlite3_column_blob(st, 1)), 32,
                row.second.begin());
    digests_.push_back(row);
  }
  sqlite3_finalize(st);
  return rc == SQLITE_DONE ? RtStatus{0} : Failed(rc);
}

RtStatus ZdxDatabase::HashData(uint32_t objectId, uint16_t compression, Sha256Digest* digest,
                               bool* known) {
  BlobReader blob;
  int rc = blob.open(db_, objectId);
  if (rc != SQLITE_OK) {
    // No data to hash (a sparse object, a missing row): unknown, unless the file failed.
    const int primary = rc & 0xff;
    return primary == SQLITE_ERROR || primary == SQLITE_MISMATCH ? RtStatus{0} : Failed(rc);
  }
  Sha256 sha;
  z_stream inflater{};
  // Every compression of the format is raw deflate; 0 is the bytes as they are.
  const bool compressed = compression >= 1 && compression <= 3;
  if (compressed && inflateInit2(&inflater, -MAX_WBITS) != Z_OK) return 0;
  std::vector<unsigned char> piece(kPiece), plain(compressed ? kPiece : 0);
  bool sound = true;
  bool ended = !compressed;
  int got = 0;
  while (sound && (rc = blob.next(piece.data(), &got)) == SQLITE_OK && got > 0) {
    if (!compressed) {
      sound = sha.Update(piece.data(), static_cast<size_t>(got));
      continue;
    }
    inflater.next_in = piece.data();
    inflater.avail_in = static_cast<uInt>(got);
    while (sound && inflater.avail_in > 0 && !ended) {
      inflater.next_out = plain.data();
      inflater.avail_out = static_cast<uInt>(plain.size());
      int z = inflate(&inflater, Z_NO_FLUSH);
      if (z != Z_OK && z != Z_STREAM_END) sound = false;
      if (z == Z_STREAM_END) ended = true;
      sound = sound && sha.Update(plain.data(), plain.size() - inflater.avail_out);
    }
  }
  if (compressed) inflateEnd(&inflater);
  if (rc != SQLITE_OK) return Failed(rc);
  *known = sound && ended && sha.Finish(digest);
  return 0;
}

RtStatus ZdxDatabase::ObjectDigest(uint32_t objectId, uint16_t compression,
                                   Sha256Digest* digest, bool* known) {
  *known = false;
  if (failed_) return failed_;
  if (!digestsLoaded_) {
    if (RtStatus status = LoadDigests()) return status;
  }
  auto row = std::lower_bound(
      digests_.begin(), digests_.end(), objectId,
      [](const std::pair<uint32_t, Sha256Digest>& r, uint32_t id) { return r.first < id; });
  if (row != digests_.end() && row->first == objectId) {
    *digest = row->second;
    *known = true;
    return 0;
  }
  return HashData(objectId, compression, digest, known);
}

}  // namespace rt
