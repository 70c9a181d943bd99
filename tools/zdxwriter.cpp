// ZdxWriter: creates ZDX databases and adds notes, items and objects to them, in one
// transaction per writer. The only producer of ZDX files in this project.
#include "tools/zdxwriter.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>

#include "common/zdx_layout.h"

namespace {

// The CHECKs keep note and object ids in 1..4294967295, the range of the uint32_t counters below.
// Items are keyed by (note_id, seq) without a rowid, and items_by_name serves lookups by item
// name. objects.data may be NULL: that is a sparse object, whose stored_size is still recorded.
const char* const SCHEMA_SQL =
    "CREATE TABLE notes ("
    "  note_id    INTEGER PRIMARY KEY CHECK (note_id BETWEEN 1 AND 4294967295),"
    "  note_class INTEGER NOT NULL DEFAULT 1);"
    "CREATE TABLE items ("
    "  note_id INTEGER NOT NULL REFERENCES notes(note_id),"
    "  seq     INTEGER NOT NULL,"
    "  name    TEXT    NOT NULL,"
    "  value   BLOB    NOT NULL,"
    "  PRIMARY KEY (note_id, seq)) WITHOUT ROWID;"
    "CREATE INDEX items_by_name ON items(name, note_id);"
    "CREATE TABLE objects ("
    "  object_id   INTEGER PRIMARY KEY CHECK (object_id BETWEEN 1 AND 4294967295),"
    "  object_type INTEGER NOT NULL,"
    "  stored_size INTEGER NOT NULL CHECK (stored_size BETWEEN 0 AND 4294967295),"
    "  data        BLOB);";

// The optional table of content digests, created with the first digest a writer adds: a
// database that never gets one stays byte for byte what it was before digests existed.
const char* const DIGESTS_SQL =
    "CREATE TABLE digests ("
    "  object_id INTEGER PRIMARY KEY REFERENCES objects(object_id),"
    "  sha256    BLOB NOT NULL CHECK (length(sha256) = 32));";

// True only when the statement prepares and its first step yields a row. A query that returns no
// row gives false and leaves *value untouched. Finalizing is done on every path, including a
// failed prepare where st is still null.
bool QueryInt(sqlite3* db, const char* sql, int64_t* value) {
  sqlite3_stmt* st = nullptr;
  bool ok = sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW;
  if (ok) *value = sqlite3_column_int64(st, 0);
  sqlite3_finalize(st);
  return ok;
}

}  // namespace

// The file is made empty with O_EXCL and closed again. SQLite then opens it without a create flag
// and treats the zero-length file as a new database.
std::unique_ptr<ZdxWriter> ZdxWriter::Create(const std::string& path, std::string* error) {
  // O_EXCL: never take over a file that is already there, even one made just now.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (fd < 0) {
    if (error) *error = path + ": cannot create: " + std::strerror(errno);
    return nullptr;
  }
  ::close(fd);
  std::unique_ptr<ZdxWriter> w(new ZdxWriter());
  // The BEGIN at the end opens the single transaction that Close commits, so the schema and every
  // later insert land in it.
  if (sqlite3_open_v2(path.c_str(), &w->db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
      // A new file is written in one transaction and is of no use until it is whole, so
      // waiting for the disk at every commit step buys nothing: a crash loses it anyway.
      !w->Exec("PRAGMA application_id = " + std::to_string(ZDX_APPLICATION_ID) +
               "; PRAGMA user_version = " + std::to_string(ZDX_USER_VERSION) +
               ";"
               "PRAGMA journal_mode = DELETE; PRAGMA synchronous = OFF; BEGIN;") ||
      !w->Exec(SCHEMA_SQL) || !w->Prepare()) {
    // Resetting the writer first runs its destructor, which rolls back and closes the handle
    // before the file is removed.
    if (error) *error = path + ": cannot create: " + w->error_;
    w.reset();
    ::unlink(path.c_str());
    return nullptr;
  }
  return w;
}

std::unique_ptr<ZdxWriter> ZdxWriter::Open(const std::string& path, std::string* error) {
  std::unique_ptr<ZdxWriter> w(new ZdxWriter());
  int64_t appId = 0, version = 0, tables = 0, maxNote = 0, maxObject = 0, digests = 0;
  // Returns a null pointer that converts to the unique_ptr result. The half-built writer is
  // destroyed on return, and its destructor rolls back and closes.
  auto fail = [&](const std::string& why) {
    if (error) *error = path + ": " + why;
    return nullptr;
  };
  if (sqlite3_open_v2(path.c_str(), &w->db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    return fail(std::string("cannot open: ") + sqlite3_errmsg(w->db_));
  }
  // The database is accepted only when both header values match and all three core tables are
  // present. The digests table is not required.
  if (!QueryInt(w->db_, "PRAGMA application_id", &appId) ||
      !QueryInt(w->db_, "PRAGMA user_version", &version) ||
      !QueryInt(w->db_,
                "SELECT count(*) FROM sqlite_master WHERE type = 'table'"
                " AND name IN ('notes', 'items', 'objects')",
                &tables) ||
      appId != ZDX_APPLICATION_ID || version != ZDX_USER_VERSION || tables != 3) {
    return fail("not a ZDX database (version 1)");
  }
  // When a digests table is already present, hasDigests_ stops AddDigest from trying to create it
  // again. coalesce turns the max of an empty table into 0, so ids then start at 1.
  if (!QueryInt(w->db_,
                "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'digests'",
                &digests) ||
      !QueryInt(w->db_, "SELECT coalesce(max(note_id), 0) FROM notes", &maxNote) ||
      !QueryInt(w->db_, "SELECT coalesce(max(object_id), 0) FROM objects", &maxObject) ||
      !w->Exec("BEGIN") || !w->Prepare()) {
    return fail("cannot open for writing: " + w->error_);
  }
  // Ids past the last one (0 after the largest id, which AddNote/AddObject refuse).
  w->nextNoteId_ = static_cast<uint32_t>(maxNote + 1);
  w->nextObjectId_ = static_cast<uint32_t>(maxObject + 1);
  w->hasDigests_ = digests != 0;
  return w;
}

// Close sets db_ to null, so a closed writer skips all of this. Finalizing a statement that was
// never prepared, such as insertDigest_ without digests, is a harmless no-op in SQLite.
ZdxWriter::~ZdxWriter() {
  if (!db_) return;
  // Not closed: nothing of this writer's transaction is kept.
  sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  for (sqlite3_stmt* st : {insertNote_, insertItem_, insertObject_, insertDigest_}) {
    sqlite3_finalize(st);
  }
  sqlite3_close(db_);
}

// insertDigest_ is not prepared here but in the first AddDigest call. The items insert gives each
// item one past the note's largest seq, or 0 for its first item: a note with seqs 0 and 1 gets 2
// next. The aggregate SELECT always yields exactly one row.
bool ZdxWriter::Prepare() {
  const char* sqls[] = {
      "INSERT INTO notes (note_id, note_class) VALUES (?1, ?2)",
      "INSERT INTO items (note_id, seq, name, value)"
      " SELECT ?1, coalesce(max(seq) + 1, 0), ?2, ?3 FROM items WHERE note_id = ?1",
      "INSERT INTO objects (object_id, object_type, stored_size, data)"
      " VALUES (?1, ?2, ?3, ?4)"};
  sqlite3_stmt** stmts[] = {&insertNote_, &insertItem_, &insertObject_};
  for (int i = 0; i < 3; ++i) {
    if (sqlite3_prepare_v3(db_, sqls[i], -1, SQLITE_PREPARE_PERSISTENT, stmts[i], nullptr) !=
        SQLITE_OK) {
      error_ = sqlite3_errmsg(db_);
      return false;
    }
  }
  return true;
}

// Passing -1 reads the length limit without changing it. A non-positive answer is reported as 0.
uint64_t ZdxWriter::LargestValue() const {
  int limit = sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, -1);
  return limit > 0 ? static_cast<uint64_t>(limit) : 0;
}

// Several statements in one string run in order and stop at the first failure. The message
// sqlite3_exec returns is preferred, and sqlite3_free on null does nothing.
bool ZdxWriter::Exec(const std::string& sql) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    error_ = message ? message : sqlite3_errmsg(db_);
    sqlite3_free(message);
    return false;
  }
  return true;
}

// Runs a prepared insert whose values are bound; false with error_ set on failure.
static bool RunInsert(sqlite3* db, sqlite3_stmt* st, std::string* error) {
  // Reset and clearing happen before the result is checked. A failed insert therefore still leaves
  // the statement ready for the next call, and no SQLITE_STATIC binding keeps pointing at the
  // caller's buffer.
  int rc = sqlite3_step(st);
  sqlite3_reset(st);
  sqlite3_clear_bindings(st);
  if (rc != SQLITE_DONE) {
    *error = sqlite3_errmsg(db);
    return false;
  }
  return true;
}

// An id is used up only when the insert succeeds. A failure leaves nextNoteId_ unchanged, so the
// next call tries the same id. noteId may be null.
bool ZdxWriter::AddNote(uint16_t noteClass, uint32_t* noteId) {
  if (nextNoteId_ == 0) {
    error_ = "no note id left (the largest is 4294967295)";
    return false;
  }
  sqlite3_bind_int64(insertNote_, 1, nextNoteId_);
  sqlite3_bind_int(insertNote_, 2, noteClass);
  if (!RunInsert(db_, insertNote_, &error_)) return false;
  if (noteId) *noteId = nextNoteId_;
  ++nextNoteId_;  // wraps to 0 after the largest id, which is then refused
  return true;
}

bool ZdxWriter::AddObject(uint16_t objectType, uint32_t storedSize, const void* data,
                          uint32_t* objectId) {
  if (nextObjectId_ == 0) {
    error_ = "no object id left (the largest is 4294967295)";
    return false;
  }
  // Only objects with data are size-checked. A sparse object stores NULL, so any 32-bit storedSize
  // is accepted for it. The comparison is done in 64 bits so sizes above INT_MAX do not wrap.
  if (data) {
    int limit = sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, -1);
    if (static_cast<int64_t>(storedSize) > limit) {
      error_ = "an object of " + std::to_string(storedSize) +
               " bytes is larger than a ZDX file can hold (at most " + std::to_string(limit) +
               " bytes per object); only a sparse object can stand for it";
      return false;
    }
  }
  sqlite3_bind_int64(insertObject_, 1, nextObjectId_);
  sqlite3_bind_int(insertObject_, 2, objectType);
  sqlite3_bind_int64(insertObject_, 3, storedSize);
  if (data) {
    // SQLITE_STATIC is enough because RunInsert steps and clears the binding within this call. The
    // caller's buffer only has to live until AddObject returns.
    sqlite3_bind_blob(insertObject_, 4, data, static_cast<int>(storedSize), SQLITE_STATIC);
  } else {
    sqlite3_bind_null(insertObject_, 4);
  }
  if (!RunInsert(db_, insertObject_, &error_)) return false;
  if (objectId) *objectId = nextObjectId_;
  ++nextObjectId_;
  return true;
}

// The table is created with the first digest, and hasDigests_ is set only once that succeeds. The
// lazily prepared statement is kept and finalized with the others. A second digest for the same
// object_id fails on the primary key.
bool ZdxWriter::AddDigest(uint32_t objectId, const Sha256Digest& sha256) {
  if (!hasDigests_) {
    if (!Exec(DIGESTS_SQL)) return false;
    hasDigests_ = true;
  }
  if (!insertDigest_ &&
      sqlite3_prepare_v3(db_, "INSERT INTO digests (object_id, sha256) VALUES (?1, ?2)", -1,
                         SQLITE_PREPARE_PERSISTENT, &insertDigest_, nullptr) != SQLITE_OK) {
    error_ = sqlite3_errmsg(db_);
    return false;
  }
  sqlite3_bind_int64(insertDigest_, 1, objectId);
  sqlite3_bind_blob(insertDigest_, 2, sha256.data(), static_cast<int>(sha256.size()),
                    SQLITE_STATIC);
  return RunInsert(db_, insertDigest_, &error_);
}

// Unlike the other inserts, this one runs CREATE IF NOT EXISTS on every call and prepares and
// finalizes its statement each time.
bool ZdxWriter::AddMailbox(const std::string& path, uint64_t bytes) {
  if (!Exec("CREATE TABLE IF NOT EXISTS mailbox (path TEXT NOT NULL, "
            "bytes INTEGER NOT NULL CHECK (bytes >= 0))")) {
    return false;
  }
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db_, "INSERT INTO mailbox (path, bytes) VALUES (?1, ?2)", -1, &st,
                         nullptr) != SQLITE_OK) {
    error_ = sqlite3_errmsg(db_);
    return false;
  }
  sqlite3_bind_text(st, 1, path.data(), static_cast<int>(path.size()), SQLITE_STATIC);
  // SQLite integers are signed 64-bit, so larger counts are clamped: 18446744073709551615 bytes is
  // stored as 9223372036854775807.
  sqlite3_bind_int64(st, 2, bytes > INT64_MAX ? INT64_MAX : static_cast<int64_t>(bytes));
  bool ok = RunInsert(db_, st, &error_);
  sqlite3_finalize(st);
  return ok;
}

bool ZdxWriter::AddRawItem(uint32_t noteId, const std::string& name, const std::string& value) {
  // The seq is chosen by the prepared statement, not here. The value is written exactly as given,
  // with no check of its type word or layout.
  if (value.size() > static_cast<size_t>(sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, -1))) {
    error_ = "item value of " + std::to_string(value.size()) + " bytes is too large";
    return false;
  }
  sqlite3_bind_int64(insertItem_, 1, noteId);
  sqlite3_bind_text(insertItem_, 2, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
  sqlite3_bind_blob(insertItem_, 3, value.data(), static_cast<int>(value.size()),
                    SQLITE_STATIC);
  return RunInsert(db_, insertItem_, &error_);
}

bool ZdxWriter::AddAttachmentItem(uint32_t noteId, const std::string& name, uint32_t objectId,
                                  uint32_t fileSize, uint16_t compression, int64_t modified,
                                  uint16_t objectType) {
  // The descriptor holds the name length in 16 bits, so longer names are refused rather than
  // written with a truncated length.
  if (name.size() > 0xffff) {
    error_ = "attachment name of " + std::to_string(name.size()) +
             " bytes is too long (at most 65535)";
    return false;
  }
  return AddAttachmentItemDeclared(noteId, name, static_cast<uint16_t>(name.size()), objectId,
                                   fileSize, compression, modified, objectType);
}

// The declared length goes into the descriptor while the full name bytes are appended. The two may
// therefore disagree, which yields an item whose length field is wrong.
bool ZdxWriter::AddAttachmentItemDeclared(uint32_t noteId, const std::string& name,
                                          uint16_t declaredNameLength, uint32_t objectId,
                                          uint32_t fileSize, uint16_t compression,
                                          int64_t modified, uint16_t objectType) {
  return AddRawItem(noteId, "$FILE",
                    EncodeAttachmentValue(name, declaredNameLength, objectId, fileSize,
                                          compression, modified, objectType));
}

// Static and independent of any database. The header is written first and the name's raw bytes
// follow, with no terminator.
std::string ZdxWriter::EncodeAttachmentValue(const std::string& name,
                                             uint16_t declaredNameLength, uint32_t objectId,
                                             uint32_t fileSize, uint16_t compression,
                                             int64_t modified, uint16_t objectType) {
  ZdxDescriptor d;
  d.objectType = objectType;
  d.objectId = objectId;
  d.nameLength = declaredNameLength;
  d.compression = compression;
  d.fileSize = fileSize;
  d.modified = modified;
  std::string v;
  v.reserve(ZDX_ATTACHMENT_HEADER_SIZE + name.size());
  ZdxEncodeAttachmentHeader(d, &v);
  v += name;
  return v;
}

// The statements are finalized and nulled before sqlite3_close, so no open statement keeps the
// handle busy. A commit failure takes priority over a close failure in error_. A second Close
// returns false.
bool ZdxWriter::Close() {
  if (!db_) return false;
  bool ok = Exec("COMMIT");
  for (sqlite3_stmt* st : {insertNote_, insertItem_, insertObject_, insertDigest_}) {
    sqlite3_finalize(st);
  }
  insertNote_ = insertItem_ = insertObject_ = insertDigest_ = nullptr;
  if (!ok) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  if (sqlite3_close(db_) != SQLITE_OK && ok) {
    error_ = sqlite3_errmsg(db_);
    ok = false;
  }
  db_ = nullptr;
  return ok;
}

bool ZdxCompress(const std::string& data, uint16_t compression, std::string* out) {
  out->clear();
  int strategy;
  switch (compression) {
    case ZDX_COMPRESSION_NONE:
      *out = data;
      return true;
    case ZDX_COMPRESSION_HUFFMAN:
    case ZDX_COMPRESSION_HUFFMAN_LZ1:
      strategy = Z_HUFFMAN_ONLY;
      break;
    case ZDX_COMPRESSION_LZ1:
      strategy = Z_DEFAULT_STRATEGY;
      break;
    default:
      return false;
  }
  // The 32-bit length fields of z_stream (avail_in, avail_out) cannot describe a larger input.
  if (data.size() > 0xffffffffu) return false;  // zlib counts in 32 bits
  z_stream z{};
  // Window bits of -15 select raw deflate with no zlib header or trailer; 8 is zlib's default
  // memory level.
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, strategy) != Z_OK) {
    return false;
  }
  // deflateBound gives the worst-case output size, so one Z_FINISH call can finish the stream.
  // Anything but Z_STREAM_END is treated as failure and leaves out empty. Empty input still yields
  // a short, valid stream.
  out->resize(deflateBound(&z, static_cast<uLong>(data.size())));
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out->data());
  z.avail_out = static_cast<uInt>(out->size());
  int rc = deflate(&z, Z_FINISH);
  out->resize(z.total_out);
  deflateEnd(&z);
  if (rc != Z_STREAM_END) {
    out->clear();
    return false;
  }
  return true;
}
