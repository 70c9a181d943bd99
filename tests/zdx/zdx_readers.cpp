// Readers that zdx tests use to check databases the tool wrote.
#include "tests/zdx/zdx_readers.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <zlib.h>

#include <cstring>

#include "runtime/rt.h"

namespace {

// Handed to RtSearch as the opaque context and cast back in OnMatch. It carries the open database
// handle and the result being filled.
struct Walk {
  RtHandle db = 0;
  SeenDatabase* seen = nullptr;
};

// A note the runtime reports as damaged is counted and skipped rather than failed. Other notes
// have their $FILE items walked, and the 5 passed with the item name is its length.
void ReadNote(Walk* walk, uint32_t noteId) {
  RtHandle note = 0;
  RtStatus status = RtNoteOpen(walk->db, noteId, 0x03000001, &note);
  if (status == RT_ERR_NOTE_DAMAGED) {
    ++walk->seen->damagedNotes;
    return;
  }
  ASSERT_EQ(status, 0) << "note " << noteId;
  RtBlockId item{}, value{};
  uint32_t length = 0;
  status = RtItemFirst(note, "$FILE", 5, &item, nullptr, &value, &length);
  while (status == 0 && !RtBlockIsNull(item)) {
    // The value's bytes start at its offset within the locked pool.
    const char* bytes = static_cast<const char*>(RtBlockLock(value.pool)) + value.offset;
    // Only values of at least 26 bytes with leading bytes 3 and 0 are decoded. RtCanonicalRead
    // advances cursor past the descriptor, so the name's nameLength bytes follow at cursor.
    if (length >= 26 && bytes[0] == 3 && bytes[1] == 0) {
      const char* cursor = bytes + 2;
      RtFileDescriptor d{};
      RtCanonicalRead(&cursor, RT_STRUCT_FILE_DESCRIPTOR, &d, 1);
      SeenAttachment a;
      a.noteId = noteId;
      a.name.assign(cursor, d.nameLength);
      a.fileSize = d.fileSize;
      a.compression = d.compressionType;
      a.modified = d.modified;
      a.objectId = d.objectId;
      // The stored size comes from the runtime's object, not from the descriptor, so a descriptor
      // that disagrees with its object shows up in the tests.
      EXPECT_EQ(
          RtObjectSize(walk->db, d.objectId, d.objectType, &a.storedSize, nullptr, nullptr), 0)
          << "object " << d.objectId;
      walk->seen->attachments.push_back(a);
    }
    // Each lock is paired with an unlock before moving on to the next item.
    RtBlockUnlock(value.pool);
    status = RtItemNext(note, item, "$FILE", 5, &item, nullptr, &value, &length);
  }
  // The walk must end with "no more items"; masking drops any flag bits the status carries.
  EXPECT_EQ(status & RT_ERROR_MASK, RT_ERR_NO_MORE_ITEMS);
  RtNoteClose(note);
}

// Always returns 0. Problems inside ReadNote become test failures and are not passed back to the
// search.
RtStatus OnMatch(void* context, const RtSearchMatch* match) {
  ReadNote(static_cast<Walk*>(context), match->noteId);
  return 0;
}

}  // namespace

// RtInit and RtTerm bracket the whole read. If the database does not open, opened stays false and
// attachments stays empty. The final handle count catches any note or database handle left open.
SeenDatabase ReadWithRuntime(const std::string& path) {
  SeenDatabase seen;
  EXPECT_EQ(RtInit(0, nullptr), 0);
  Walk walk;
  walk.seen = &seen;
  RtFormula formula = 0;
  RtStatus compileError = 0;
  if (RtDbOpenEx(path.c_str(), 4, &walk.db) == 0) {
    seen.opened = true;
    // 12 is the length of "@Attachments".
    EXPECT_EQ(RtFormulaCompile("@Attachments", 12, &formula, &compileError), 0);
    EXPECT_EQ(RtSearch(walk.db, formula, 2, 1, OnMatch, &walk), 0);
    RtMemFree(formula);
    RtDbInfo info{};
    // The size is read by path, separately from the open handle.
    EXPECT_EQ(RtDbSize(path.c_str(), &info), 0);
    seen.sizeKb = info.sizeKb;
    RtDbClose(walk.db);
  }
  EXPECT_EQ(RtOpenHandleCount(), 0u);
  RtTerm();
  return seen;
}

// Reads the row straight from SQLite, read-only. A NULL data column marks the object sparse and
// leaves data empty. A missing row or a failed open records a failure and returns the default
// object. Finalize and close run on every path; SQLite accepts null for both.
RawObject ReadObject(const std::string& path, uint32_t objectId) {
  RawObject object;
  sqlite3* db = nullptr;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
      sqlite3_prepare_v2(db, "SELECT stored_size, data FROM objects WHERE object_id = ?1", -1,
                         &st, nullptr) == SQLITE_OK) {
    sqlite3_bind_int64(st, 1, objectId);
    if (sqlite3_step(st) == SQLITE_ROW) {
      object.storedSize = static_cast<uint32_t>(sqlite3_column_int64(st, 0));
      object.sparse = sqlite3_column_type(st, 1) == SQLITE_NULL;
      const void* blob = sqlite3_column_blob(st, 1);
      if (blob) object.data.assign(static_cast<const char*>(blob), sqlite3_column_bytes(st, 1));
    } else {
      ADD_FAILURE() << "no object " << objectId << " in " << path;
    }
  } else {
    ADD_FAILURE() << "cannot read " << path;
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return object;
}

// A NULL value in the first column comes back as an empty string. Rows keep the query's order.
std::vector<std::string> QueryColumn(const std::string& path, const std::string& sql) {
  std::vector<std::string> rows;
  sqlite3* db = nullptr;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
      sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
    while (sqlite3_step(st) == SQLITE_ROW) {
      const unsigned char* text = sqlite3_column_text(st, 0);
      rows.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
    }
  } else {
    ADD_FAILURE() << "query failed on " << path << ": " << sql;
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return rows;
}

// Window bits of -15 select raw deflate with no zlib header. Output is drained in 64 KiB rounds:
// 150000 bytes arrive as 65536, 65536 and 18928, and the third round returns Z_STREAM_END.
std::string Inflate(const std::string& compressed) {
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) return "<inflateInit failed>";
  std::string out;
  char buffer[65536];
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  z.avail_in = static_cast<uInt>(compressed.size());
  int result = Z_OK;
  while (result == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof buffer;
    result = inflate(&z, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - z.avail_out);
    // A buffer error with no input left means the stream was truncated. The loop stops, and the
    // result is not Z_STREAM_END, so the marker string is returned.
    if (result == Z_BUF_ERROR && z.avail_in == 0) break;
  }
  inflateEnd(&z);
  return result == Z_STREAM_END ? out : "<inflate failed>";
}
