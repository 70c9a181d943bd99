// ZdxDatabase: one read-only SQLite connection to a ZDX file, validated on open, with
// the prepared statements of every query the runtime makes (prepared once per
// connection and reused). Knows the file format; knows nothing of handles.
//
// Every call returns an RtStatus; nothing throws. The connection never writes: it is
// opened SQLITE_OPEN_READONLY through the runtime's ReadOnlyVfs, so no journal, -wal or
// -shm file is ever created next to the database and none is deleted.
//
// Snapshot: a connection holds one read transaction from its open to its close, so the
// header checks, the sizes, the notes, their items and the objects are all read from
// the same committed state of the file, whatever writers do meanwhile:
//  - rollback-journal mode: the read waits while a writer commits (busy timeout 2 s,
//    then RT_ERR_LOCKED); while it is held, writers wait to commit;
//  - write-ahead-log mode with a writer connected (-wal and -shm exist): read through
//    the log as any reader, sharing the writer's -shm; writers go on undisturbed;
//  - write-ahead-log mode without a writer (no -wal, or an empty one, and no -shm):
//    read the file as it stands (immutable), since there is nothing in a log;
//  - a -wal with content but no -shm (a writer in exclusive mode): RT_ERR_LOCKED.
// A failure that leaves the snapshot unreadable (a disk read error, no memory, a lock)
// is kept: every later read of the connection gives the same status, so a database is
// never half counted. Damage found in one part (a corrupt page) is not: the rest may
// still be read around it.
//
// While a connection is open the runtime never opens the database file by other means:
// closing another descriptor of it would drop the connection's lock (POSIX locks
// belong to the process).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/sha256.h"
#include "runtime/rt.h"

struct sqlite3;
struct sqlite3_stmt;

namespace rt {

// One item of a note as read by ReadNote. `value` is the whole stored value (type
// word first); it is read at once for $FILE items and on demand for the others.
struct NoteItem {
  uint32_t seq = 0;
  std::string name;
  uint32_t length = 0;  // bytes of the stored value, once loaded
  bool loaded = false;
  std::string value;
};

class ZdxDatabase {
 public:
  // Opens and validates `path` (already resolved) and begins its snapshot. Statuses:
  // RT_ERR_NOT_FOUND, RT_ERR_OPEN, RT_ERR_NOT_ZDX, RT_ERR_VERSION, RT_ERR_READ,
  // RT_ERR_LOCKED, RT_ERR_IS_DIRECTORY, RT_ERR_DISK_READ, RT_ERR_NO_MEMORY. `vfs` names
  // the SQLite VFS to open through (the runtime's ReadOnlyVfs).
  static RtStatus Open(const std::string& path, const char* vfs,
                       std::shared_ptr<ZdxDatabase>* out);
  ~ZdxDatabase();
  ZdxDatabase(const ZdxDatabase&) = delete;
  ZdxDatabase& operator=(const ZdxDatabase&) = delete;

  const std::string& path() const { return path_; }

  // The "@Attachments" selection, streamed: BeginNoteSearch, then NextMatch until it
  // gives false (with *status 0 at the normal end, RT_ERR_READ when the file could not
  // be read). One search at a time per connection; EndNoteSearch always.
  // The search reads each matching note's items in the same pass (one statement per
  // database instead of one query per note); ReadNote of the match just found then
  // hands them over without another query.
  RtStatus BeginNoteSearch();
  bool NextMatch(uint32_t* noteId, uint16_t* noteClass, RtStatus* status);
  void EndNoteSearch();
  bool searching() const { return searching_; }

  // The items of a note in seq order: the first *count of *items (elements beyond are
  // spare storage, kept so that reading many notes does not allocate for each).
  // RT_ERR_NOTE_NOT_FOUND when there is no such note, RT_ERR_NOTE_DAMAGED when a value
  // is too short for what it claims to be; *count is 0 on failure.
  RtStatus ReadNote(uint32_t noteId, std::vector<NoteItem>* items, size_t* count);
  // Gives back the item storage of a closed note, to serve the next ones.
  void Recycle(std::vector<NoteItem>* items);
  // Reads an item's value that ReadNote left unread.
  RtStatus LoadValue(uint32_t noteId, NoteItem* item);

  // Stored size of an object; RT_ERR_OBJECT_NOT_FOUND, RT_ERR_OBJECT_DAMAGED.
  // During a note search the first call reads the sizes of all objects in one pass
  // (the scan asks for nearly every one), and later calls look them up in memory.
  RtStatus ObjectSize(uint32_t objectId, uint32_t* size, uint16_t* objectType);
  // The stored_size of every sparse object, summed. Reads every object's size in the
  // same pass (the scan asks for them next); they are forgotten when a search ends.
  RtStatus SparseBytes(uint64_t* bytes);
  // Bytes of the file as of the snapshot: its size on disk, or, read through a log, its
  // page count times its page size.
  RtStatus FileBytes(uint64_t* bytes);

  // The optional mailbox table: *one is true when it holds exactly one row with sound
  // bytes, which *bytes then gives (the database stands for that mailbox's size).
  RtStatus MailboxBytes(bool* one, uint64_t* bytes);

  // The content digest of an object: its row in the optional digests table or, without
  // one, the SHA-256 of its data with the attachment's compression undone. *known is
  // false when neither can be had: a sparse object without a row, a row that is not 32
  // bytes, data that does not decode. Fails only when the database cannot be read.
  RtStatus ObjectDigest(uint32_t objectId, uint16_t compression, Sha256Digest* digest,
                        bool* known);

 private:
  ZdxDatabase() = default;
  // Opens the connection (immutable: without locks or log) and begins the snapshot.
  RtStatus Connect(const char* vfs, bool immutable);
  RtStatus Validate();
  // RT_ERR_READ when the file holds fewer pages than its snapshot (it lost its end).
  RtStatus CheckComplete();
  // The status of a failed SQLite call, kept in failed_ when it ends the snapshot.
  RtStatus Failed(int rc);
  // Prepares *stmt from sql unless it is already.
  RtStatus Prepared(sqlite3_stmt** stmt, const char* sql);
  // Reads the current row of search_ into slot `index` of matchItems_; false when the
  // value makes the note damaged.
  bool TakeSearchRow(size_t index);
  // Reads every object's size into objects_; false when the table could not be read.
  bool LoadObjects();
  RtStatus QueryObjectSize(uint32_t objectId, uint32_t* size, uint16_t* objectType);
  // Reads the digests table (when there is one) into digests_, sorted by object id.
  RtStatus LoadDigests();
  // The SHA-256 of an object's data, read in pieces and inflated as it is read.
  RtStatus HashData(uint32_t objectId, uint16_t compression, Sha256Digest* digest, bool* known);
  // An object as LoadObjects read it: its size and type, or why asking for it fails.
  struct ObjectInfo {
    uint32_t id;
    uint32_t size;
    uint16_t type;
    RtStatus status;
  };
  bool digestsLoaded_ = false;
  std::vector<std::pair<uint32_t, Sha256Digest>> digests_;  // 32-byte rows only
  sqlite3* db_ = nullptr;
  sqlite3_stmt* search_ = nullptr;
  sqlite3_stmt* readNote_ = nullptr;
  sqlite3_stmt* readValue_ = nullptr;
  sqlite3_stmt* objectSize_ = nullptr;
  sqlite3_stmt* allObjects_ = nullptr;
  sqlite3_stmt* sparse_ = nullptr;
  sqlite3_stmt* fileBytes_ = nullptr;
  std::string path_;
  bool throughLog_ = false;  // read through a writer's -wal and -shm
  RtStatus failed_ = 0;      // the snapshot could not be read further
  bool searching_ = false;
  bool rowPending_ = false;  // search_ holds the first row of the next match
  bool searchDone_ = false;  // search_ has given its last row (or failed)
  // The items of the match last given by NextMatch, while ReadNote has not taken them.
  bool matchReady_ = false;
  bool matchDamaged_ = false;
  uint32_t matchNote_ = 0;
  size_t matchCount_ = 0;
  std::vector<NoteItem> matchItems_;
  // Object sizes in id order, once read (or tried) in one pass; forgotten when a search
  // ends.
  bool objectsTried_ = false;
  bool objectsLoaded_ = false;
  std::vector<ObjectInfo> objects_;
  int64_t sparseSum_ = 0;     // SPARSE_SQL's sum, from the same pass
  bool sparseExact_ = false;  // false: a value the pass cannot add as SQL would
};

// Name of the attachment items and of their type word.
inline constexpr char FILE_ITEM_NAME[] = "$FILE";
constexpr uint16_t ATTACHMENT_TYPE = 3;
// Type word plus stored descriptor: the shortest sound attachment value.
constexpr uint32_t ATTACHMENT_HEADER_SIZE = ZDX_ATTACHMENT_HEADER_SIZE;

}  // namespace rt
