// The live-server test's writer process: plain SQLite, one short transaction per
// change, a generous busy timeout, as the server's own writers would have.
#include "tests/e2e/live_writer.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <deque>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tools/zdxwriter.h"

namespace {

// Only existence is tested, with no read or write check; the loop in Run polls this for the stop
// file before every new document.
bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// Each writer process runs one of these: open the database, continue its ids, then keep adding
// documents and deleting its own oldest ones until the stop file appears.
class Writer {
 public:
  explicit Writer(const WriterPlan& plan) : plan_(plan), random_(plan.seed) {}

  // Any failure returns 1 at once, so the count file is only written after a clean stop, and the
  // exit status is 0 only when the close succeeds as well.
  int Run() {
    if (!Ok(sqlite3_open_v2(plan_.database.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr))) {
      return 1;
    }
    // A writer blocked by a scan or by another connection waits up to 10 seconds before SQLite
    // reports busy, which would end this writer with status 1.
    sqlite3_busy_timeout(db_, 10000);
    // Frequent checkpoints and log restarts: the reader must cope with both.
    if (!Exec("PRAGMA wal_autocheckpoint = 8; PRAGMA synchronous = OFF")) return 1;
    // Ids must continue from the seeded rows before the first insert: if the largest note_id is 5,
    // the first new note is 6.
    if (!NextIds()) return 1;
    uint64_t commits = 0;
    while (!Exists(plan_.stopFile)) {
      if (!AddDocument()) return 1;
      // The ready file appears only after the first commit, so a parent waiting on it knows the
      // database has already changed once.
      if (++commits == 1) std::ofstream(plan_.readyFile) << "ready\n";
      // Delete an older document now and then, so the server shrinks as well as grows.
      if (commits % 3 == 0) {
        if (!DeleteOldest()) return 1;
        ++commits;
      }
      // The pause is 200 to 999 microseconds, drawn anew each time.
      usleep(200 + Next() % 800);
    }
    std::ofstream(plan_.countFile) << commits << "\n";
    return Ok(sqlite3_close(db_)) ? 0 : 1;
  }

 private:
  // A 64-bit linear congruential step; only bits 33 to 63 are returned, since the low bits of such
  // a generator repeat with short periods. Each plan's seed gives its own sequence.
  uint32_t Next() {
    random_ = random_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<uint32_t>(random_ >> 33);
  }

  // SQLITE_DONE and SQLITE_ROW count as success here because stepped statements return them; any
  // other code prints SQLite's message, or "open failed" while db_ is still null.
  bool Ok(int rc) {
    if (rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW) return true;
    std::fprintf(stderr, "writer %s: %s (%d)\n", plan_.database.c_str(),
                 db_ ? sqlite3_errmsg(db_) : "open failed", rc);
    return false;
  }
  bool Exec(const std::string& sql) {
    return Ok(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr));
  }
  bool Int(const char* sql, int64_t* out) {
    sqlite3_stmt* st = nullptr;
    if (!Ok(sqlite3_prepare_v2(db_, sql, -1, &st, nullptr))) return false;
    int rc = sqlite3_step(st);
    *out = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return Ok(rc);
  }
  // coalesce turns the NULL max of an empty table into 0, so an empty table starts at id 1.
  bool NextIds() {
    int64_t note = 0, object = 0;
    if (!Int("SELECT coalesce(max(note_id), 0) + 1 FROM notes", &note)) return false;
    if (!Int("SELECT coalesce(max(object_id), 0) + 1 FROM objects", &object)) return false;
    nextNote_ = static_cast<uint32_t>(note);
    nextObject_ = static_cast<uint32_t>(object);
    return true;
  }
  // ?1 is always bound, ?2 only when a blob is given, ?3 only when size is nonzero; the blob is
  // bound without a copy, so it must live until the step, which it does because the statement is
  // finalized here.
  bool Step(const char* sql, int64_t a, const std::string* blob, int64_t size = 0) {
    sqlite3_stmt* st = nullptr;
    if (!Ok(sqlite3_prepare_v2(db_, sql, -1, &st, nullptr))) return false;
    sqlite3_bind_int64(st, 1, a);
    if (blob) sqlite3_bind_blob(st, 2, blob->data(), static_cast<int>(blob->size()), nullptr);
    if (size) sqlite3_bind_int64(st, 3, size);
    int rc = sqlite3_step(st);
    sqlite3_finalize(st);
    return Ok(rc);
  }

  // One document: a subject and one to three attachments, each with a new object (some
  // with real bytes, so the file grows by pages, some sparse).
  bool AddDocument() {
    // IMMEDIATE takes the write lock at the start, so waiting for it happens before any change,
    // not in a later upgrade from reading to writing.
    if (!Exec("BEGIN IMMEDIATE")) return false;
    uint32_t note = nextNote_++;
    // The explicit length 2 keeps the second byte, a NUL, in the subject.
    std::string subject = std::string("\x01\x00", 2) + "live " + std::to_string(note);
    bool ok = Step("INSERT INTO notes VALUES (?1, 1)", note, nullptr) &&
              Step("INSERT INTO items VALUES (?1, 0, 'Subject', ?2)", note, &subject);
    uint32_t attachments = 1 + Next() % 3;
    std::vector<uint32_t> objects;
    for (uint32_t seq = 1; ok && seq <= attachments; ++seq) {
      uint32_t object = nextObject_++;
      // Sizes run from 100 to 6099 bytes.
      uint32_t size = 100 + Next() % 6000;
      std::string data(size, static_cast<char>('a' + object % 26));
      // Half the objects carry their bytes; the others carry none and a size 1000 times larger, so
      // a size of 2000 records 2000000 while the file does not grow.
      ok = (Next() % 2 ? Step("INSERT INTO objects VALUES (?1, 0, ?3, ?2)", object, &data, size)
                       : Step("INSERT INTO objects VALUES (?1, 0, ?3, NULL)", object, nullptr,
                              size * 1000));
      objects.push_back(object);
      std::string name = "file" + std::to_string(object % 17) + ".bin";
      std::string value =
          ZdxWriter::EncodeAttachmentValue(name, static_cast<uint16_t>(name.size()), object,
                                           size, static_cast<uint16_t>(Next() % 4), 0, 0);
      std::string sql =
          "INSERT INTO items VALUES (?1, " + std::to_string(seq) + ", '$FILE', ?2)";
      ok = ok && Step(sql.c_str(), note, &value);
    }
    // The ROLLBACK result is not checked: the failure is already reported and Run ends with status
    // 1.
    if (!ok) {
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      return false;
    }
    // The document is queued for deletion before COMMIT, once every insert has succeeded.
    added_.emplace_back(note, std::move(objects));
    return Exec("COMMIT");
  }

  // Deletes the oldest document this writer added, its items and its objects, in one
  // transaction.
  bool DeleteOldest() {
    // With nothing queued there is nothing to delete; this counts as success.
    if (added_.empty()) return true;
    auto [note, objects] = added_.front();
    added_.pop_front();
    if (!Exec("BEGIN IMMEDIATE")) return false;
    bool ok = Step("DELETE FROM items WHERE note_id = ?1", note, nullptr) &&
              Step("DELETE FROM notes WHERE note_id = ?1", note, nullptr);
    for (uint32_t object : objects) {
      ok = ok && Step("DELETE FROM objects WHERE object_id = ?1", object, nullptr);
    }
    if (!ok) {
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      return false;
    }
    return Exec("COMMIT");
  }

  // A reference: the caller's plan must outlive the Writer.
  const WriterPlan& plan_;
  uint64_t random_;
  sqlite3* db_ = nullptr;
  std::deque<std::pair<uint32_t, std::vector<uint32_t>>> added_;  // oldest first
  uint32_t nextNote_ = 1;
  uint32_t nextObject_ = 1;
};

}  // namespace

// Buffers are flushed before fork so output pending in the parent is not written twice; the child
// leaves through _exit, which skips the parent's atexit handlers and destructors, so it flushes
// its own output first.
pid_t StartWriter(const WriterPlan& plan) {
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid != 0) return pid;
  int status = Writer(plan).Run();
  std::fflush(nullptr);
  _exit(status);
}
