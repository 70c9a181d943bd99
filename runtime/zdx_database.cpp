// ZdxDatabase: read-only access to one ZDX file through SQLite.
#include "runtime/zdx_database.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace rt {
namespace {

// How long a database locked by a writer (rollback-journal mode: while it commits) is
// waited for before it is reported as locked. Commits take milliseconds; a lock held
// for seconds is a writer in a long transaction.
constexpr int BUSY_TIMEOUT_MS = 2000;
constexpr size_t SQLITE_HEADER_SIZE = 100;

// Values are blobs by the format; a text value is measured in bytes all the same. Both
// tests read a blob's length from the record header, without loading the blob.
// 1 when the value has fewer than 2 bytes (NULL counts as none).
#define SHORT_VALUE(col)                                                 \
  "CASE WHEN length(" col ") >= 2 THEN 0 ELSE coalesce(length(CAST(" col \
  " AS BLOB)), 0) < 2 END"
// 1 when the object's data is sparse (NULL) or exactly stored_size bytes long.
#define SOUND_DATA                                                               \
  "CASE WHEN data IS NULL THEN 1 WHEN typeof(data) = 'blob' THEN length(data) =" \
  " stored_size ELSE length(CAST(data AS BLOB)) = stored_size END"

// Every item of every document note, in note and seq order; only $FILE values are
// read. Notes without a $FILE item are passed over as they come (cheaper than asking
// the index about every note).
const char* const SEARCH_SQL =
    "SELECT n.note_id, n.note_class, i.seq, i.name, " SHORT_VALUE("i.value") ","
    " CASE WHEN i.name = '$FILE' THEN i.value END"
    " FROM notes n JOIN items i ON i.note_id = n.note_id"
    " WHERE n.note_class = 1 AND n.note_id BETWEEN 1 AND 4294967295"
    " ORDER BY n.note_id, i.seq";
const char* const READ_NOTE_SQL =
    "SELECT i.seq, i.name, " SHORT_VALUE("i.value") ","
    " CASE WHEN i.name = '$FILE' THEN i.value END"
    " FROM notes n LEFT JOIN items i ON i.note_id = n.note_id"
    " WHERE n.note_id = ?1 ORDER BY i.seq";
const char* const READ_VALUE_SQL = "SELECT value FROM items WHERE note_id = ?1 AND seq = ?2";
const char* const OBJECT_SIZE_SQL =
    "SELECT stored_size, object_type, " SOUND_DATA " FROM objects WHERE object_id = ?1";
// Every object, with what SPARSE_SQL would add up of it (so one pass serves both).
const char* const ALL_OBJECTS_SQL =
    "SELECT object_id, stored_size, object_type, " SOUND_DATA
    ","
    " data IS NULL AND stored_size > 0 FROM objects ORDER BY object_id";
const char* const HEADER_SQL =
    "SELECT a.application_id, v.user_version, (SELECT count(*) FROM sqlite_master"
    " WHERE type = 'table' AND name IN ('notes', 'items', 'objects'))"
    " FROM pragma_application_id() a, pragma_user_version() v";
const char* const FILE_BYTES_SQL =
    "SELECT c.page_count * s.page_size FROM pragma_page_count() c, pragma_page_size() s";
const char* const SPARSE_SQL =
    "SELECT sum(stored_size) FROM objects WHERE data IS NULL AND stored_size > 0";

// Statuses of SQLite's extended result codes (connections report them).
RtStatus StatusOfSqlite(int rc) {
  if (rc == SQLITE_IOERR_NOMEM) return RT_ERR_NO_MEMORY;
  switch (rc & 0xff) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
      return 0;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return RT_ERR_LOCKED;
    case SQLITE_NOTADB:
      return RT_ERR_NOT_ZDX;
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
      return RT_ERR_OPEN;
    case SQLITE_NOMEM:
      return RT_ERR_NO_MEMORY;
    case SQLITE_IOERR:
      return RT_ERR_DISK_READ;
    default:
      return RT_ERR_READ;
  }
}

// SQLite URIs reserve '%', '?' and '#'; everything else may stand as it is.
std::string UriOf(const std::string& path, bool immutable) {
  std::string uri = "file:";
  for (unsigned char c : path) {
    if (c == '%' || c == '?' || c == '#') {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      uri += escaped;
    } else {
      uri += static_cast<char>(c);
    }
  }
  uri += immutable ? "?mode=ro&immutable=1" : "?mode=ro";
  return uri;
}

// Classifies the file before SQLite sees it: SQLite would block on a FIFO, and would
// take an empty file for an empty database. Sets *wal for a write-ahead-log file.
RtStatus CheckFile(const std::string& path, bool* wal) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return RT_ERR_NOT_FOUND;
    if (errno == EACCES) return RT_ERR_OPEN;
    if (errno == ENAMETOOLONG) return RT_ERR_PATH_TOO_LONG;
    return RT_ERR_READ;
  }
  if (S_ISDIR(st.st_mode)) return RT_ERR_IS_DIRECTORY;
  if (!S_ISREG(st.st_mode)) return RT_ERR_NOT_ZDX;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    if (errno == ENOMEM) return RT_ERR_NO_MEMORY;
    return errno == EACCES ? RT_ERR_OPEN : RT_ERR_READ;
  }
  unsigned char header[SQLITE_HEADER_SIZE];
  size_t got = std::fread(header, 1, sizeof header, f);
  std::fclose(f);
  if (got < sizeof header || std::memcmp(header, "SQLite format 3", 16) != 0) {
    return RT_ERR_NOT_ZDX;
  }
  *wal = header[18] == 2 || header[19] == 2;
  return 0;
}

bool Exists(const std::string& path, off_t* size) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return false;
  *size = st.st_size;
  return true;
}

// How to read a file in write-ahead-log mode. While a connection of the server has it
// open, both the -wal and the -shm exist: read through them as any reader does, which
// gives a snapshot of the last commit. Without either, no writer is connected and the
// file is complete: read it as it is (immutable), since reading through the log would
// make SQLite create both. A log with content but no -shm belongs to a writer in
// exclusive mode (or one that crashed): it cannot be read without creating the -shm.
RtStatus WalReadMode(const std::string& path, bool* throughLog) {
  off_t walBytes = 0, shmBytes = 0;
  bool wal = Exists(path + "-wal", &walBytes);
  bool shm = Exists(path + "-shm", &shmBytes);
  *throughLog = wal && shm;
  if (wal && !shm && walBytes > 0) return RT_ERR_LOCKED;
  return 0;
}

// A failure that makes the rest of a snapshot unreadable, as opposed to damage found
// in one part of the file (which the other parts may still be read around).
bool EndsSnapshot(int rc) { return (rc & 0xff) != SQLITE_CORRUPT && (rc & 0xff) != SQLITE_OK; }

}  // namespace

RtStatus ZdxDatabase::Open(const std::string& path, const char* vfs,
                           std::shared_ptr<ZdxDatabase>* out) {
  out->reset();
  bool wal = false;
  if (RtStatus s = CheckFile(path, &wal)) return s;
  // A writer may disconnect between the look at its files and the first read (which
  // then finds no -wal or -shm and stops rather than create them): look again.
  RtStatus status = 0;
  for (int attempt = 0; attempt < 3; ++attempt) {
    bool throughLog = false;
    if (wal) {
      if (RtStatus s = WalReadMode(path, &throughLog)) return s;
    }
    std::shared_ptr<ZdxDatabase> db(new ZdxDatabase());
    db->path_ = path;
    db->throughLog_ = throughLog;
    status = db->Connect(vfs, wal && !throughLog);
    if (status == 0) {
      *out = std::move(db);
      return 0;
    }
    // Only a writer that left (its -wal or -shm gone) is a reason to look again.
    bool stillThroughLog = false;
    if (!throughLog || WalReadMode(path, &stillThroughLog) != 0 || stillThroughLog) break;
  }
  return status;
}

RtStatus ZdxDatabase::Connect(const char* vfs, bool immutable) {
  // One thread uses a connection: SQLite need not lock it for every call.
  int rc = sqlite3_open_v2(UriOf(path_, immutable).c_str(), &db_,
                           SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, vfs);
  if (rc != SQLITE_OK) return StatusOfSqlite(rc);
  sqlite3_extended_result_codes(db_, 1);
  // The last connection to close a write-ahead-log database would otherwise copy the
  // log into the file and delete it: a reader leaves that to the server.
  rc = sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  if (rc != SQLITE_OK) return StatusOfSqlite(rc);
  sqlite3_busy_timeout(db_, BUSY_TIMEOUT_MS);
  // One read transaction from the first query to the close: the header checks, the
  // sizes, the notes and the objects all come from one snapshot of the file.
  rc = sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return StatusOfSqlite(rc);
  RtStatus status = Validate();
  // Read through a log, the file is not the whole database: its header may be behind.
  if (status == RT_ERR_LOCKED || throughLog_) return status;
  if (RtStatus incomplete = CheckComplete()) return incomplete;
  return status;
}

RtStatus ZdxDatabase::CheckComplete() {
  // SQLite's page count is the header's when the header's is valid. The file is not
  // opened here: closing a second descriptor of it would drop the snapshot's lock.
  uint64_t pageBytes = 0;
  if (RtStatus status = Prepared(&fileBytes_, FILE_BYTES_SQL)) return status;
  int rc = sqlite3_step(fileBytes_);
  if (rc == SQLITE_ROW) pageBytes = static_cast<uint64_t>(sqlite3_column_int64(fileBytes_, 0));
  sqlite3_reset(fileBytes_);
  if (rc != SQLITE_ROW) return Failed(rc);
  struct stat st {};
  if (stat(path_.c_str(), &st) != 0) return RT_ERR_READ;
  return static_cast<uint64_t>(st.st_size) < pageBytes ? RT_ERR_READ : 0;
}

RtStatus ZdxDatabase::Validate() {
  // One query for the header fields and the tables: every statement costs a parse, and a
  // scan opens thousands of databases. Its first read begins the snapshot.
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db_, HEADER_SQL, -1, &st, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_step(st);
  int64_t appId = 0, version = 0, tables = 0;
  if (rc == SQLITE_ROW) {
    appId = sqlite3_column_int64(st, 0);
    version = sqlite3_column_int64(st, 1);
    tables = sqlite3_column_int64(st, 2);
  }
  sqlite3_finalize(st);
  if (rc != SQLITE_ROW) return StatusOfSqlite(rc);
  if (appId != ZDX_APPLICATION_ID) return RT_ERR_NOT_ZDX;
  if (version > ZDX_USER_VERSION) return RT_ERR_VERSION;
  if (version != ZDX_USER_VERSION) return RT_ERR_NOT_ZDX;
  if (tables != 3) return RT_ERR_NOT_ZDX;

  // Preparing the queries that name every column checks them: a table lacking one is
  // not ZDX. Between them the note search and the object pass name them all, so they
  // are prepared now (each parse costs, and a scan opens thousands of databases); the
  // others when first needed.
  for (auto [sql, stmt] :
       {std::pair{SEARCH_SQL, &search_}, std::pair{ALL_OBJECTS_SQL, &allObjects_}}) {
    if (RtStatus status = Prepared(stmt, sql)) return status;
  }
  return 0;
}

RtStatus ZdxDatabase::Prepared(sqlite3_stmt** stmt, const char* sql) {
  if (*stmt != nullptr) return 0;
  int rc = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr);
  if (rc == SQLITE_ERROR) return RT_ERR_NOT_ZDX;
  return StatusOfSqlite(rc);
}

ZdxDatabase::~ZdxDatabase() {
  for (sqlite3_stmt* st :
       {search_, readNote_, readValue_, objectSize_, allObjects_, sparse_, fileBytes_}) {
    sqlite3_finalize(st);
  }
  sqlite3_close(db_);
}

namespace {

// Fills `item` from the columns seq, name, SHORT_VALUE and value (NULL when not read)
// starting at column `first`, reusing the item's storage. Returns false when the value
// is too short for what it claims to be (the note is then damaged).
bool FillItem(sqlite3_stmt* st, int first, NoteItem* item) {
  bool sound = true;
  item->seq = static_cast<uint32_t>(sqlite3_column_int64(st, first));
  const unsigned char* name = sqlite3_column_text(st, first + 1);
  if (name) {
    item->name.assign(reinterpret_cast<const char*>(name),
                      static_cast<size_t>(sqlite3_column_bytes(st, first + 1)));
  } else {
    item->name.clear();
  }
  if (sqlite3_column_int(st, first + 2) != 0) sound = false;  // SHORT_VALUE
  item->length = 0;
  item->loaded = false;
  item->value.clear();
  if (sqlite3_column_type(st, first + 3) != SQLITE_NULL) {
    const void* blob = sqlite3_column_blob(st, first + 3);
    item->value.assign(static_cast<const char*>(blob),
                       static_cast<size_t>(sqlite3_column_bytes(st, first + 3)));
    item->loaded = true;
    item->length = static_cast<uint32_t>(item->value.size());
    if (item->value.size() >= 2) {
      const auto* v = reinterpret_cast<const unsigned char*>(item->value.data());
      uint16_t type = static_cast<uint16_t>(v[0] | (v[1] << 8));
      if (type == ATTACHMENT_TYPE) {
        // The declared name length (descriptor offset 6) must fit in the value.
        if (item->value.size() < ATTACHMENT_HEADER_SIZE) {
          sound = false;
        } else {
          uint32_t nameLength = ZdxDecodeDescriptor(v + ZDX_TYPE_WORD_SIZE).nameLength;
          if (item->value.size() < ATTACHMENT_HEADER_SIZE + nameLength) sound = false;
        }
      }
    } else {
      sound = false;
    }
  }
  return sound;
}

}  // namespace

RtStatus ZdxDatabase::Failed(int rc) {
  RtStatus status = StatusOfSqlite(rc);
  if (EndsSnapshot(rc)) failed_ = status;
  return status;
}

RtStatus ZdxDatabase::BeginNoteSearch() {
  if (searching_) return RT_ERR_BAD_ARGUMENT;
  if (failed_) return failed_;
  sqlite3_reset(search_);
  searching_ = true;
  rowPending_ = false;
  searchDone_ = false;
  matchReady_ = false;
  return 0;
}

bool ZdxDatabase::TakeSearchRow(size_t index) {
  if (matchItems_.size() <= index) matchItems_.resize(index + 1);
  return FillItem(search_, 2, &matchItems_[index]);
}

bool ZdxDatabase::NextMatch(uint32_t* noteId, uint16_t* noteClass, RtStatus* status) {
  *status = 0;
  matchReady_ = false;
  // Stepping a finished statement would start it again.
  if (searchDone_) return false;
  int rc = rowPending_ ? SQLITE_ROW : sqlite3_step(search_);
  rowPending_ = false;
  if (rc != SQLITE_ROW) {
    if (rc != SQLITE_DONE) *status = Failed(rc);
    searchDone_ = true;
    return false;
  }
  size_t count = 0;
  bool damaged = false;
  bool hasFile = false;
  for (;;) {
    const int64_t id = sqlite3_column_int64(search_, 0);
    *noteId = static_cast<uint32_t>(id);
    *noteClass = static_cast<uint16_t>(sqlite3_column_int(search_, 1));
    // Gather the note's rows; the first row of the next note stays pending.
    count = 0;
    damaged = false;
    hasFile = false;
    do {
      if (!TakeSearchRow(count)) damaged = true;
      if (matchItems_[count].name == FILE_ITEM_NAME) hasFile = true;
      ++count;
      rc = sqlite3_step(search_);
    } while (rc == SQLITE_ROW && sqlite3_column_int64(search_, 0) == id);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
      *status = Failed(rc);
      searchDone_ = true;
      return false;
    }
    if (hasFile) break;
    if (rc == SQLITE_DONE) {
      searchDone_ = true;
      return false;
    }
  }
  rowPending_ = rc == SQLITE_ROW;
  searchDone_ = rc == SQLITE_DONE;
  matchCount_ = count;
  matchNote_ = *noteId;
  matchDamaged_ = damaged;
  matchReady_ = true;
  return true;
}

void ZdxDatabase::EndNoteSearch() {
  sqlite3_reset(search_);
  searching_ = false;
  objectsTried_ = false;
  objectsLoaded_ = false;
  std::vector<ObjectInfo>().swap(objects_);
  rowPending_ = false;
  matchReady_ = false;
}

void ZdxDatabase::Recycle(std::vector<NoteItem>* items) {
  // Keep whichever storage holds more items (and their buffers) for the next match.
  if (!matchReady_ && items->size() > matchItems_.size()) matchItems_.swap(*items);
}

RtStatus ZdxDatabase::ReadNote(uint32_t noteId, std::vector<NoteItem>* items, size_t* count) {
  *count = 0;
  if (matchReady_ && noteId == matchNote_) {
    // Read by the search already: hand the items over (a second open reads again).
    matchReady_ = false;
    if (matchDamaged_) return RT_ERR_NOTE_DAMAGED;
    items->swap(matchItems_);
    *count = matchCount_;
    return 0;
  }
  if (failed_) return failed_;
  if (RtStatus status = Prepared(&readNote_, READ_NOTE_SQL)) return status;
  sqlite3_reset(readNote_);
  sqlite3_bind_int64(readNote_, 1, noteId);
  bool found = false;
  bool damaged = false;
  size_t filled = 0;
  int rc;
  while ((rc = sqlite3_step(readNote_)) == SQLITE_ROW) {
    found = true;
    if (sqlite3_column_type(readNote_, 0) == SQLITE_NULL) continue;  // a note without items
    if (items->size() <= filled) items->resize(filled + 1);
    if (!FillItem(readNote_, 0, &(*items)[filled++])) damaged = true;
  }
  sqlite3_reset(readNote_);
  if (rc != SQLITE_DONE) return Failed(rc);
  if (!found) return RT_ERR_NOTE_NOT_FOUND;
  if (damaged) return RT_ERR_NOTE_DAMAGED;
  *count = filled;
  return 0;
}

RtStatus ZdxDatabase::LoadValue(uint32_t noteId, NoteItem* item) {
  if (item->loaded) return 0;
  if (failed_) return failed_;
  if (RtStatus status = Prepared(&readValue_, READ_VALUE_SQL)) return status;
  sqlite3_reset(readValue_);
  sqlite3_bind_int64(readValue_, 1, noteId);
  sqlite3_bind_int64(readValue_, 2, item->seq);
  int rc = sqlite3_step(readValue_);
  RtStatus status = 0;
  if (rc == SQLITE_ROW) {
    const void* blob = sqlite3_column_blob(readValue_, 0);
    size_t bytes = static_cast<size_t>(sqlite3_column_bytes(readValue_, 0));
    if (blob == nullptr && bytes > 0) {
      status = RT_ERR_NO_MEMORY;
    } else {
      item->value.assign(static_cast<const char*>(blob), bytes);
      if (item->value.size() < 2) status = RT_ERR_NOTE_DAMAGED;  // changed under us
    }
  } else {
    status = rc == SQLITE_DONE ? RtStatus{RT_ERR_READ} : Failed(rc);
  }
  sqlite3_reset(readValue_);
  if (status == 0) {
    item->loaded = true;
    item->length = static_cast<uint32_t>(item->value.size());
  }
  return status;
}

namespace {

// The status of an object row: columns stored_size at `first` and SOUND_DATA at
// `first` + 2.
RtStatus ObjectRowStatus(sqlite3_stmt* st, int first, uint32_t* size) {
  int64_t stored = sqlite3_column_int64(st, first);
  bool sound = sqlite3_column_int(st, first + 2) != 0;
  if (sqlite3_column_type(st, first) != SQLITE_INTEGER || stored < 0 || stored > 0xffffffffLL ||
      !sound) {
    return RT_ERR_OBJECT_DAMAGED;
  }
  *size = static_cast<uint32_t>(stored);
  return 0;
}

}  // namespace

bool ZdxDatabase::LoadObjects() {
  objectsTried_ = true;
  objects_.clear();
  sparseSum_ = 0;
  sparseExact_ = true;
  int rc;
  while ((rc = sqlite3_step(allObjects_)) == SQLITE_ROW) {
    const int64_t id = sqlite3_column_int64(allObjects_, 0);
    if (sqlite3_column_int(allObjects_, 4) != 0) {
      // Only whole numbers add up here as SQL's sum() would; anything else is left to it.
      int64_t stored = sqlite3_column_int64(allObjects_, 1);
      if (sqlite3_column_type(allObjects_, 1) != SQLITE_INTEGER ||
          __builtin_add_overflow(sparseSum_, stored, &sparseSum_)) {
        sparseExact_ = false;
      }
    }
    if (id < 1 || id > 0xffffffffLL) continue;  // no attachment can name it
    ObjectInfo info{};
    info.id = static_cast<uint32_t>(id);
    info.status = ObjectRowStatus(allObjects_, 1, &info.size);
    if (info.status == 0) info.type = static_cast<uint16_t>(sqlite3_column_int(allObjects_, 2));
    objects_.push_back(info);
  }
  sqlite3_reset(allObjects_);
  objectsLoaded_ = rc == SQLITE_DONE;
  if (!objectsLoaded_) Failed(rc);
  // Without the whole table, sizes are asked one by one.
  if (!objectsLoaded_) std::vector<ObjectInfo>().swap(objects_);
  return objectsLoaded_;
}

RtStatus ZdxDatabase::ObjectSize(uint32_t objectId, uint32_t* size, uint16_t* objectType) {
  *size = 0;
  *objectType = 0;
  if (failed_) return failed_;
  if (searching_ && !objectsTried_) LoadObjects();
  if (failed_) return failed_;
  if (!objectsLoaded_) return QueryObjectSize(objectId, size, objectType);
  // Ids are usually 1, 2, 3 ...: try the dense position before searching.
  const ObjectInfo* found = nullptr;
  size_t guess = static_cast<size_t>(objectId) - 1;
  if (objectId != 0 && guess < objects_.size() && objects_[guess].id == objectId) {
    found = &objects_[guess];
  } else {
    auto it =
        std::lower_bound(objects_.begin(), objects_.end(), objectId,
                         [](const ObjectInfo& info, uint32_t id) { return info.id < id; });
    if (it != objects_.end() && it->id == objectId) found = &*it;
  }
  if (found == nullptr) return RT_ERR_OBJECT_NOT_FOUND;
  if (found->status != 0) return found->status;
  *size = found->size;
  *objectType = found->type;
  return 0;
}

RtStatus ZdxDatabase::QueryObjectSize(uint32_t objectId, uint32_t* size, uint16_t* objectType) {
  *size = 0;
  *objectType = 0;
  if (RtStatus status = Prepared(&objectSize_, OBJECT_SIZE_SQL)) return status;
  sqlite3_bind_int64(objectSize_, 1, objectId);
  int rc = sqlite3_step(objectSize_);
  RtStatus status = 0;
  if (rc == SQLITE_ROW) {
    status = ObjectRowStatus(objectSize_, 0, size);
    if (status == 0) *objectType = static_cast<uint16_t>(sqlite3_column_int(objectSize_, 1));
  } else {
    status = rc == SQLITE_DONE ? RtStatus{RT_ERR_OBJECT_NOT_FOUND} : Failed(rc);
  }
  sqlite3_reset(objectSize_);
  return status;
}

RtStatus ZdxDatabase::SparseBytes(uint64_t* bytes) {
  *bytes = 0;
  if (failed_) return failed_;
  // A scan asks for the size first and then for every object: read them all now.
  if (!objectsTried_) LoadObjects();
  if (failed_) return failed_;
  if (objectsLoaded_ && sparseExact_) {
    *bytes = sparseSum_ > 0 ? static_cast<uint64_t>(sparseSum_) : 0;
    return 0;
  }
  if (RtStatus status = Prepared(&sparse_, SPARSE_SQL)) return status;
  int rc = sqlite3_step(sparse_);
  if (rc == SQLITE_ROW) {
    int64_t sum = sqlite3_column_int64(sparse_, 0);
    *bytes = sum > 0 ? static_cast<uint64_t>(sum) : 0;
  }
  sqlite3_reset(sparse_);
  return rc == SQLITE_ROW ? 0 : Failed(rc);
}

RtStatus ZdxDatabase::FileBytes(uint64_t* bytes) {
  *bytes = 0;
  if (failed_) return failed_;
  if (!throughLog_) {
    // Without a log the file is what the snapshot holds (a writer in rollback-journal
    // mode cannot commit while the snapshot is held).
    struct stat st {};
    if (stat(path_.c_str(), &st) != 0) return errno == ENOENT ? RT_ERR_NOT_FOUND : RT_ERR_READ;
    *bytes = static_cast<uint64_t>(st.st_size);
    return 0;
  }
  // Read through a log, the file lags behind the last commit: the snapshot's size is
  // its page count.
  if (RtStatus status = Prepared(&fileBytes_, FILE_BYTES_SQL)) return status;
  int rc = sqlite3_step(fileBytes_);
  if (rc == SQLITE_ROW) {
    int64_t value = sqlite3_column_int64(fileBytes_, 0);
    *bytes = value > 0 ? static_cast<uint64_t>(value) : 0;
  }
  sqlite3_reset(fileBytes_);
  return rc == SQLITE_ROW ? 0 : Failed(rc);
}

RtStatus ZdxDatabase::MailboxBytes(bool* one, uint64_t* bytes) {
  *one = false;
  *bytes = 0;
  if (failed_) return failed_;
  // The table is optional: look it up first, so that its absence is no error.
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db_,
                              "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND "
                              "name = 'mailbox'",
                              -1, &st, nullptr);
  if (rc != SQLITE_OK) return Failed(rc);
  rc = sqlite3_step(st);
  bool present = rc == SQLITE_ROW && sqlite3_column_int64(st, 0) > 0;
  sqlite3_finalize(st);
  if (rc != SQLITE_ROW) return Failed(rc);
  if (!present) return 0;
  // A table of another shape (no bytes column) is ignored like any other number of rows.
  if (sqlite3_prepare_v2(db_,
                         "SELECT count(*), min(bytes), min(typeof(bytes)) = 'integer' FROM "
                         "mailbox",
                         -1, &st, nullptr) != SQLITE_OK) {
    return 0;
  }
  rc = sqlite3_step(st);
  if (rc == SQLITE_ROW && sqlite3_column_int64(st, 0) == 1 && sqlite3_column_int(st, 2) == 1 &&
      sqlite3_column_int64(st, 1) >= 0) {
    *one = true;
    *bytes = static_cast<uint64_t>(sqlite3_column_int64(st, 1));
  }
  sqlite3_finalize(st);
  return rc == SQLITE_ROW ? 0 : Failed(rc);
}

}  // namespace rt
