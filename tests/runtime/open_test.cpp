// Opening databases: what is and is not a ZDX database, and that opening, searching
// and sizing never write anything next to or into the file.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>

#include "runtime/rt.h"
#include "tests/runtime/runtime_session.h"
#include "tests/support/zdx_fixture.h"
#include "tools/zdxwriter.h"

namespace fs = std::filesystem;

namespace {

// Fixture for open tests. Altered builds one sound database and changes one thing about it, and
// Listing records the files next to it so a test can tell whether the runtime created any.
class DatabaseOpen : public RuntimeSession {
 protected:
  // A sound database with one attachment, then `sql` run on it with plain SQLite.
  std::string Altered(const std::string& name, const std::string& sql) {
    std::string path = At(name);
    // The database is built sound first, so each case differs from a valid file only by its SQL.
    EXPECT_TRUE(MakeZdx(path, {Note({File("a.txt", 10, 10, 0, false)})}));
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    sqlite3_close(db);
    return path;
  }

  std::set<std::string> Listing() const {
    std::set<std::string> names;
    // Lists only the top level of dir_, where any -journal, -wal or -shm file next to a database
    // would appear.
    for (const auto& e : fs::directory_iterator(dir_.path())) {
      names.insert(e.path().filename().string());
    }
    return names;
  }
};

// Counts the matches of a note search.
RtStatus CountMatches(RtHandle db, uint32_t* count) {
  RtFormula formula = 0;
  RtStatus compileError = 0;
  // A compile failure is returned before *count is touched.
  if (RtStatus s = RtFormulaCompile("@Attachments", 12, &formula, &compileError)) return s;
  *count = 0;
  RtStatus s = RtSearch(
      db, formula, 2, 1,
      [](void* ctx, const RtSearchMatch*) -> RtStatus {
        // Counts every match; returning 0 lets the search go on.
        ++*static_cast<uint32_t*>(ctx);
        return 0;
      },
      count);
  RtMemFree(formula);
  return s;
}

// Each case is opened with both RtDbOpen and RtDbOpenEx, which must agree, and is then sized with
// RtDbSize, which must give the same status. In the cases, a changed application_id, a
// user_version of 0, a missing items table or a renamed stored_size column is "not ZDX", while
// user_version 2 is a version error.
TEST_F(DatabaseOpen, FilesThatAreNotZdxDatabasesAreRefusedByStatus) {
  dir_.write("empty.zdx", "");
  dir_.write("text.zdx", "hello, this is not a database\n");
  dir_.write("random.zdx", std::string(4096, '\x5a'));
  struct Case {
    std::string path;
    RtStatus status;
  } cases[] = {
      {At("missing.zdx"), RT_ERR_NOT_FOUND},
      {At("missing-dir/x.zdx"), RT_ERR_NOT_FOUND},
      {At("empty.zdx"), RT_ERR_NOT_ZDX},
      {At("text.zdx"), RT_ERR_NOT_ZDX},
      {At("random.zdx"), RT_ERR_NOT_ZDX},
      {Altered("foreign.zdx", "PRAGMA application_id = 7"), RT_ERR_NOT_ZDX},
      {Altered("unversioned.zdx", "PRAGMA user_version = 0"), RT_ERR_NOT_ZDX},
      {Altered("newer.zdx", "PRAGMA user_version = 2"), RT_ERR_VERSION},
      {Altered("no-items.zdx", "DROP TABLE items"), RT_ERR_NOT_ZDX},
      {Altered("renamed.zdx", "ALTER TABLE objects RENAME COLUMN stored_size TO size"),
       RT_ERR_NOT_ZDX},
  };
  for (const Case& c : cases) {
    for (bool ex : {false, true}) {
      // Starts non-zero so every refusal is seen to reset the handle to 0.
      RtHandle h = 77;
      RtStatus s = ex ? RtDbOpenEx(c.path.c_str(), 4, &h) : RtDbOpen(c.path.c_str(), &h);
      EXPECT_EQ(s, c.status) << c.path;
      EXPECT_EQ(h, 0u);
    }
    // Starts non-zero so a failed RtDbSize is seen to clear sizeKb.
    RtDbInfo info{1, 2, 3, 4};
    EXPECT_EQ(RtDbSize(c.path.c_str(), &info), c.status) << c.path;
    EXPECT_EQ(info.sizeKb, 0u);
  }
}

TEST_F(DatabaseOpen, SpecialFilesAndDirectories) {
  ASSERT_EQ(mkfifo(At("pipe.zdx").c_str(), 0644), 0);
  RtHandle h = 0;
  // A FIFO is refused by its file type, so the open never waits for a writer on the pipe.
  EXPECT_EQ(RtDbOpen("pipe.zdx", &h), RT_ERR_NOT_ZDX);  // and does not block on the FIFO

  fs::create_directory(At("folder.zdx"));
  uint16_t cls = 0;
  // RtDbOpen accepts a directory as a directory handle, while RtDbOpenEx below refuses the same
  // path with RT_ERR_IS_DIRECTORY.
  ASSERT_EQ(RtDbOpen("folder.zdx", &h), 0);
  EXPECT_EQ(RtDbClass(h, &cls), 0);
  EXPECT_EQ(cls, RT_CLASS_DIRECTORY);
  EXPECT_EQ(RtDbClose(h), 0);
  EXPECT_EQ(RtDbClose(h), RT_ERR_BAD_HANDLE);
  EXPECT_EQ(RtDbOpenEx("folder.zdx", 4, &h), RT_ERR_IS_DIRECTORY);
  ASSERT_EQ(RtDbOpen("", &h), 0);  // the empty path is the data directory
  EXPECT_EQ(RtDbClass(h, &cls), 0);
  EXPECT_EQ(cls, RT_CLASS_DIRECTORY);
  RtDbClose(h);
}

TEST_F(DatabaseOpen, UnreadableFileIsPermissionDenied) {
  // Root ignores permission bits, so the open would succeed and the test would prove nothing.
  if (IsRoot()) GTEST_SKIP() << "permissions do not apply to root";
  RtHandle h = 0;
  ASSERT_TRUE(MakeZdx(At("secret.zdx"), {}));
  fs::permissions(At("secret.zdx"), fs::perms::none);
  EXPECT_EQ(RtDbOpenEx("secret.zdx", 4, &h), RT_ERR_OPEN);
}

TEST_F(DatabaseOpen, TruncatedDatabaseIsReportedNotCrashedOn) {
  std::vector<FixtureNote> notes(300, Note({File("file-with-a-long-name.txt", 1, 1)}));
  ASSERT_TRUE(MakeZdx(At("whole.zdx"), notes));
  std::string bytes = dir_.read("whole.zdx");
  // A database of 300 notes is larger than 8192 bytes, so halving it removes real content.
  ASSERT_GT(bytes.size(), 8192u);
  dir_.write("cut.zdx", bytes.substr(0, bytes.size() / 2));
  RtHandle h = 0;
  // The damage is found during the open, which reports RT_ERR_READ and leaves no handle.
  EXPECT_EQ(RtDbOpenEx("cut.zdx", 4, &h), RT_ERR_READ);
  EXPECT_EQ(h, 0u);
}

TEST_F(DatabaseOpen, ReadingLeavesTheFileAndItsDirectoryUntouched) {
  ASSERT_TRUE(MakeZdx(At("db.zdx"), {Note({File("a.txt", 10, 3000, 0, false)})}));
  std::string before = dir_.read("db.zdx");
  std::set<std::string> listing = Listing();
  RtHandle h = 0;
  ASSERT_EQ(RtDbOpenEx("db.zdx", 4, &h), 0);
  uint32_t matches = 0;
  EXPECT_EQ(CountMatches(h, &matches), 0);
  EXPECT_EQ(matches, 1u);
  RtDbInfo info{};
  EXPECT_EQ(RtDbSize("db.zdx", &info), 0);
  // Checked while the handle is still open, since a journal or lock file made during reading could
  // be removed again on close.
  EXPECT_EQ(Listing(), listing) << "journal or log files appeared while open";
  EXPECT_EQ(RtDbClose(h), 0);
  // The file's bytes must be identical after the close, not just its size.
  EXPECT_EQ(dir_.read("db.zdx"), before);
  EXPECT_EQ(Listing(), listing);
}

TEST_F(DatabaseOpen, CleanlyClosedWriteAheadLogDatabaseIsReadWithoutMakingFiles) {
  std::string path = Altered("wal.zdx", "PRAGMA journal_mode = WAL");
  std::set<std::string> listing = Listing();
  RtHandle h = 0;
  ASSERT_EQ(RtDbOpenEx(path.c_str(), 4, &h), 0);
  uint32_t matches = 0;
  EXPECT_EQ(CountMatches(h, &matches), 0);
  EXPECT_EQ(matches, 1u);
  RtDbClose(h);
  EXPECT_EQ(Listing(), listing);
}

// A writer (its own connection) adds a document with one attachment and commits.
void AddAttachment(sqlite3* writer, uint32_t id) {
  // The 7 is the length of "new.txt". The 5 matches the object row below and is the stored size
  // RtObjectSize later reports.
  std::string value = ZdxWriter::EncodeAttachmentValue("new.txt", 7, id, 5, 0, 0, 0);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(writer, "INSERT INTO objects VALUES (?1, 0, 5, NULL)", -1, &st,
                               nullptr),
            SQLITE_OK);
  sqlite3_bind_int(st, 1, static_cast<int>(id));
  EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
  sqlite3_finalize(st);
  ASSERT_EQ(sqlite3_prepare_v2(writer, "INSERT INTO items VALUES (?1, 0, '$FILE', ?2)", -1, &st,
                               nullptr),
            SQLITE_OK);
  sqlite3_bind_int(st, 1, static_cast<int>(id));
  sqlite3_bind_blob(st, 2, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
  std::string note = "INSERT INTO notes VALUES (" + std::to_string(id) + ", 1)";
  EXPECT_EQ(sqlite3_exec(writer, note.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
  sqlite3_finalize(st);
}

TEST_F(DatabaseOpen, WriteAheadLogDatabaseWithAWriterIsReadAsOneSnapshotThroughItsLog) {
  std::string path = Altered("wal.zdx", "PRAGMA journal_mode = WAL");
  sqlite3* writer = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &writer), SQLITE_OK);
  // Autocheckpoint is turned off so the committed pages stay in the -wal file and are never copied
  // into the main file. That is what lets fileBefore show that the reader did not checkpoint.
  ASSERT_EQ(sqlite3_exec(writer, "PRAGMA wal_autocheckpoint = 0", nullptr, nullptr, nullptr),
            SQLITE_OK);
  AddAttachment(writer, 2);  // only in the log so far
  std::set<std::string> listing = Listing();
  // The -wal and -shm files already exist, made by the writer, so the reader can use them without
  // creating any.
  ASSERT_TRUE(listing.count("wal.zdx-wal") && listing.count("wal.zdx-shm"));
  std::string fileBefore = dir_.read("wal.zdx");

  RtHandle h = 0;
  ASSERT_EQ(RtDbOpenEx(path.c_str(), 4, &h), 0);
  // Committed while the handle is open: not part of its snapshot.
  ASSERT_EQ(sqlite3_exec(writer, "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK);
  AddAttachment(writer, 3);
  ASSERT_EQ(sqlite3_exec(writer, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  uint32_t matches = 0;
  EXPECT_EQ(CountMatches(h, &matches), 0);
  // The snapshot is fixed when the handle opens: note 1 plus logged note 2, but not note 3, which
  // was committed afterwards.
  EXPECT_EQ(matches, 2u);  // the first note and the logged one, not the later one
  uint32_t size = 0;
  EXPECT_EQ(RtObjectSize(h, 2, 0, &size, nullptr, nullptr), 0);
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(RtObjectSize(h, 3, 0, &size, nullptr, nullptr), RT_ERR_OBJECT_NOT_FOUND);
  RtDbInfo info{};
  EXPECT_EQ(RtDbSize("wal.zdx", &info), 0);
  EXPECT_GT(info.fileKb, 0u);
  RtDbClose(h);

  // Only a new handle takes a new snapshot and sees all 3 notes.
  ASSERT_EQ(RtDbOpenEx(path.c_str(), 4, &h), 0);  // a new handle: a new snapshot
  EXPECT_EQ(CountMatches(h, &matches), 0);
  EXPECT_EQ(matches, 3u);
  RtDbClose(h);
  // The reader neither checkpointed the log into the file nor made or removed a file.
  EXPECT_EQ(dir_.read("wal.zdx"), fileBefore);
  EXPECT_EQ(Listing(), listing);
  sqlite3_close(writer);

  // A log with content but no -shm (a writer in exclusive mode keeps it in memory)
  // cannot be read without making one.
  ASSERT_EQ(sqlite3_open(path.c_str(), &writer), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(writer,
                         "PRAGMA locking_mode = EXCLUSIVE; PRAGMA wal_autocheckpoint = 0;"
                         "INSERT INTO notes VALUES (99, 1)",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  listing = Listing();
  // Without a -shm file, reading the log would mean creating one, so the open fails with
  // RT_ERR_LOCKED and the listing stays unchanged.
  ASSERT_FALSE(listing.count("wal.zdx-shm"));
  EXPECT_EQ(RtDbOpenEx(path.c_str(), 4, &h), RT_ERR_LOCKED);
  EXPECT_EQ(Listing(), listing);
  sqlite3_close(writer);
}

TEST_F(DatabaseOpen, RollbackJournalWriterWaitsForAnOpenHandleAndTheHandleSeesOneSnapshot) {
  // "SELECT 1" changes nothing, so the database keeps its rollback journal mode.
  std::string path = Altered("plain.zdx", "SELECT 1");
  RtHandle h = 0;
  ASSERT_EQ(RtDbOpenEx(path.c_str(), 4, &h), 0);
  RtDbInfo info{};
  EXPECT_EQ(RtDbSize("plain.zdx", &info), 0);
  sqlite3* writer = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &writer), SQLITE_OK);
  // The handle's snapshot holds the shared lock: a commit must wait (here: fail at
  // once, without a busy timeout) until the handle is closed.
  ASSERT_EQ(sqlite3_exec(writer, "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK);
  AddAttachment(writer, 2);
  // The writer has no busy timeout, so COMMIT returns SQLITE_BUSY at once. The transaction stays
  // pending, which is why the same COMMIT succeeds after the handle is closed.
  EXPECT_EQ(sqlite3_exec(writer, "COMMIT", nullptr, nullptr, nullptr), SQLITE_BUSY);
  uint32_t matches = 0;
  EXPECT_EQ(CountMatches(h, &matches), 0);
  // The pending write is not visible through the open handle, so only the original note matches.
  EXPECT_EQ(matches, 1u);
  RtDbClose(h);
  EXPECT_EQ(sqlite3_exec(writer, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(writer);
  ASSERT_EQ(RtDbOpenEx(path.c_str(), 4, &h), 0);
  EXPECT_EQ(CountMatches(h, &matches), 0);
  EXPECT_EQ(matches, 2u);
  uint32_t size = 0;
  EXPECT_EQ(RtObjectSize(h, 2, 0, &size, nullptr, nullptr), 0);
  RtDbClose(h);
}

TEST_F(DatabaseOpen, DatabaseLockedByAWriterIsReportedAsLocked) {
  std::string path = Altered("busy.zdx", "SELECT 1");
  sqlite3* writer = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &writer), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(writer, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  RtHandle h = 0;
  // An exclusive lock held by another connection makes the open fail with RT_ERR_LOCKED. It
  // succeeds again once that lock is released by the rollback.
  EXPECT_EQ(RtDbOpenEx(path.c_str(), 4, &h), RT_ERR_LOCKED);
  sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(writer);
  ASSERT_EQ(RtDbOpenEx(path.c_str(), 4, &h), 0);
  RtDbClose(h);
}

}  // namespace
