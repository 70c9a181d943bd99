// The note search, note and item access, descriptors, object sizes and database size,
// read back from databases made with the fixture builder.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cstring>
#include <vector>

#include "runtime/rt.h"
#include "tests/runtime/runtime_session.h"
#include "tests/support/zdx_fixture.h"
#include "tools/zdxwriter.h"

namespace {

// Builds an item value as a 2-byte little-endian type followed by the data; for example, Value(1,
// "hi") is 01 00 'h' 'i'.
std::string Value(uint16_t type, const std::string& bytes) {
  std::string v(2, '\0');
  v[0] = static_cast<char>(type & 0xff);
  v[1] = static_cast<char>(type >> 8);
  return v + bytes;
}

struct Match {
  uint32_t index;
  uint32_t noteId;
};

// Fixture holding one database handle in db_. TearDown closes it and expects success, so a test
// that closes the handle itself must set db_ back to 0.
class Notes : public RuntimeSession {
 protected:
  // An ASSERT inside this helper only ends the helper, so a failed open leaves db_ at 0 and the
  // rest of the test fails on that handle.
  void Open(const std::string& name) { ASSERT_EQ(RtDbOpenEx(name.c_str(), 4, &db_), 0); }
  void TearDown() override {
    if (db_) {
      EXPECT_EQ(RtDbClose(db_), 0);
    }
    RuntimeSession::TearDown();
  }
  std::vector<Match> Search(RtStatus* status = nullptr) {
    RtFormula formula = 0;
    RtStatus compileError = 0;
    // The length 12 is the exact length of "@Attachments"; the formula is read by length, not up
    // to a terminator.
    EXPECT_EQ(RtFormulaCompile("@Attachments", 12, &formula, &compileError), 0);
    std::vector<Match> matches;
    RtStatus s = RtSearch(
        db_, formula, 2, 1,
        [](void* ctx, const RtSearchMatch* m) -> RtStatus {
          static_cast<std::vector<Match>*>(ctx)->push_back({m->matchIndex, m->noteId});
          return 1;  // ignored: the search goes on
        },
        &matches);
    if (status) *status = s;
    // The compiled formula is a runtime allocation and must be released with RtMemFree once the
    // search is done.
    EXPECT_EQ(RtMemFree(formula), 0);
    return matches;
  }
  RtHandle db_ = 0;
};

TEST_F(Notes, AttachmentsFormulaSelectsDocumentsWithFileItemsInNoteIdOrder) {
  FixtureNote document = Note({File("a.txt", 1, 1)});
  FixtureNote design = Note({File("d.txt", 1, 1)}, 2);
  FixtureNote plain = Note({}, 1, {{"Subject", Value(1, "hi")}});
  FixtureNote otherType = Note({}, 1, {{"$FILE", Value(7, "xx")}});
  // Note ids follow list order starting at 1: plain=1, document=2, design=3, otherType=4 and
  // document=5.
  ASSERT_TRUE(MakeZdx(At("db.zdx"), {plain, document, design, otherType, document}));
  Open("db.zdx");
  std::vector<Match> matches = Search();
  ASSERT_EQ(matches.size(), 3u);
  // The test expects notes 2, 4 and 5. The note built with second argument 2 is not selected,
  // while the note whose $FILE item has type 7 is.
  uint32_t expected[] = {2, 4, 5};
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(matches[i].index, i);
    EXPECT_EQ(matches[i].noteId, expected[i]);
  }
}

TEST_F(Notes, FormulasOtherThanAttachmentsAreRefused) {
  ASSERT_TRUE(MakeZdx(At("db.zdx"), {}));
  Open("db.zdx");
  RtFormula f = 0;
  RtStatus compileError = 0;
  // Case and surrounding spaces are ignored when the formula is compiled.
  EXPECT_EQ(RtFormulaCompile(" @attachments ", 14, &f, &compileError), 0);
  EXPECT_EQ(RtMemFree(f), 0);
  // A formula handle is valid for one RtMemFree only; a second free is refused.
  EXPECT_EQ(RtMemFree(f), RT_ERR_BAD_HANDLE);
  // The length counts, not a terminator: "@Attachments" cut short is another formula.
  EXPECT_EQ(RtFormulaCompile("@Attachments", 11, &f, &compileError), RT_ERR_FORMULA);
  EXPECT_EQ(compileError, RT_ERR_FORMULA);
  // A failed compile leaves the formula handle at 0.
  EXPECT_EQ(f, 0u);
  // A database search refuses formula 0, which the directory search accepts.
  EXPECT_EQ(
      RtSearch(
          db_, 0, 2, 1, [](void*, const RtSearchMatch*) -> RtStatus { return 0; }, nullptr),
      RT_ERR_FORMULA);
}

TEST_F(Notes, ItemWalkGivesEveryFileItemWithItsDescriptorNameAndObjectSize) {
  FixtureNote note =
      Note({File("report.pdf", 52427, 40000, ZDX_COMPRESSION_LZ1, false),
            File("big.iso", 4000000000u, 3000000000u, ZDX_COMPRESSION_NONE, true)},
           1, {{"Subject", Value(1, "hello")}, {"$FILE", Value(9, "not an attachment")}});
  ASSERT_TRUE(MakeZdx(At("db.zdx"), {note}));
  Open("db.zdx");
  RtHandle n = 0;
  ASSERT_EQ(RtNoteOpen(db_, 1, 0x03000001, &n), 0);

  struct Seen {
    uint16_t type;
    uint32_t length;
    std::string name;
    RtFileDescriptor d;
    uint32_t stored;
  };
  std::vector<Seen> seen;
  RtBlockId item{}, value{};
  uint32_t length = 0;
  uint16_t type = 0;
  // The item name is passed with its length, 5, so the name does not need a terminator.
  RtStatus s = RtItemFirst(n, "$FILE", 5, &item, &type, &value, &length);
  while (s == 0) {
    ASSERT_FALSE(RtBlockIsNull(item));
    // The value lives inside a pool that must be locked to get its base address. value.offset
    // locates the value within the pool, and every lock here is matched by RtBlockUnlock.
    const char* p = static_cast<const char*>(RtBlockLock(value.pool));
    ASSERT_NE(p, nullptr);
    p += value.offset;
    Seen one{};
    // The first two bytes of every value are its type, the same type the walk reports.
    std::memcpy(&one.type, p, 2);
    EXPECT_EQ(one.type, type);
    one.length = length;
    if (one.type == 3) {
      const char* cursor = p + 2;
      // For type 3, the file descriptor takes the 24 bytes after the type, so the cursor ends at p
      // + 2 + 24 = p + 26. The file name follows, nameLength bytes long.
      RtCanonicalRead(&cursor, RT_STRUCT_FILE_DESCRIPTOR, &one.d, 1);
      EXPECT_EQ(cursor, p + 26);
      one.name.assign(cursor, one.d.nameLength);
      EXPECT_EQ(
          RtObjectSize(db_, one.d.objectId, one.d.objectType, &one.stored, nullptr, nullptr),
          0);
    }
    RtBlockUnlock(value.pool);
    seen.push_back(one);
    s = RtItemNext(n, item, "$FILE", 5, &item, &type, &value, &length);
  }
  // The error mask drops any flag bits, so only the bare status is compared.
  EXPECT_EQ(s & RT_ERROR_MASK, RT_ERR_NO_MORE_ITEMS);
  EXPECT_TRUE(RtBlockIsNull(item));
  ASSERT_EQ(seen.size(), 3u);  // raw items come first, in item order
  EXPECT_EQ(seen[0].type, 9);
  // 2 type bytes plus the 17 bytes of "not an attachment".
  EXPECT_EQ(seen[0].length, 2u + 17u);
  EXPECT_EQ(seen[1].name, "report.pdf");
  // 26 descriptor bytes plus the 10 bytes of "report.pdf".
  EXPECT_EQ(seen[1].length, 26u + 10u);
  EXPECT_EQ(seen[1].d.fileSize, 52427u);
  EXPECT_EQ(seen[1].d.compressionType, ZDX_COMPRESSION_LZ1);
  EXPECT_EQ(seen[1].d.modified, 1700000000);
  EXPECT_EQ(seen[1].stored, 40000u);
  EXPECT_EQ(seen[2].name, "big.iso");
  EXPECT_EQ(seen[2].d.fileSize, 4000000000u);
  EXPECT_EQ(seen[2].stored, 3000000000u);  // sparse: no bytes behind it
  EXPECT_NE(seen[1].d.objectId, seen[2].d.objectId);

  // Other names are walked the same way; their values are read when asked for.
  ASSERT_EQ(RtItemFirst(n, "Subject", 7, &item, &type, &value, &length), 0);
  EXPECT_EQ(type, 1);
  // The first 2 bytes are the type, so length - 2 leaves the 5 bytes of "hello".
  EXPECT_EQ(std::string(static_cast<const char*>(RtBlockLock(value.pool)) + 2, length - 2),
            "hello");
  RtBlockUnlock(value.pool);
  // A name with no items fails at the first step with the bare status.
  EXPECT_EQ(RtItemFirst(n, "Body", 4, &item, &type, &value, &length), RT_ERR_NO_MORE_ITEMS);
  EXPECT_EQ(RtNoteClose(n), 0);
  EXPECT_EQ(RtBlockLock(value.pool), nullptr);  // pools end with their note
}

TEST_F(Notes, DamagedNotesFailToOpenWithStatus263) {
  auto file = [](const std::string& name, uint16_t declared) {
    // The second argument is the name length written into the descriptor, so it can differ from
    // the real name's length.
    return ZdxWriter::EncodeAttachmentValue(name, declared, 1, 10, 0, 0, 0);
  };
  struct Case {
    const char* what;
    std::string itemName;
    std::string value;
    RtStatus status;
  } cases[] = {
      {"one-byte value of another item", "Subject", std::string(1, '\x01'), 263},
      {"empty value", "Subject", "", 263},
      {"attachment shorter than its descriptor", "$FILE", file("", 0).substr(0, 20), 263},
      {"name shorter than declared", "$FILE", file("abcd", 10), 263},
      {"name as long as declared", "$FILE", file("abcd", 4), 0},
      {"name longer than declared", "$FILE", file("abcdef", 4), 0},
      {"short item of another type", "$FILE", Value(7, "x"), 0},
  };
  std::vector<FixtureNote> notes;
  // One note per case, so case i is note i + 1.
  for (const Case& c : cases) notes.push_back(Note({}, 1, {{c.itemName, c.value}}));
  ASSERT_TRUE(MakeZdx(At("db.zdx"), notes));
  Open("db.zdx");
  for (uint32_t i = 0; i < std::size(cases); ++i) {
    // Starts non-zero so that a failed open is seen to reset the handle to 0.
    RtHandle n = 99;
    // The cases expect values shorter than the 2 type bytes to fail for any item name. An
    // attachment that is shorter than its 26-byte header, or whose name is shorter than declared,
    // also fails. A longer name, or a short item of another type, opens.
    EXPECT_EQ(RtNoteOpen(db_, i + 1, 0x03000001, &n), cases[i].status) << cases[i].what;
    if (cases[i].status == 0) {
      EXPECT_EQ(RtNoteClose(n), 0);
    } else {
      EXPECT_EQ(n, 0u);
    }
  }
  RtHandle n = 0;
  // A note id that is not in the database gives a separate status from a damaged note.
  EXPECT_EQ(RtNoteOpen(db_, 4242, 0x03000001, &n), RT_ERR_NOTE_NOT_FOUND);
}

TEST_F(Notes, ObjectSizesOfSoundSparseDamagedAndMissingObjects) {
  ASSERT_TRUE(MakeZdx(At("db.zdx"),
                      {Note({File("real", 10, 1500, 0, false), File("sparse", 10, 7000000),
                             File("damaged", 10, 20, 0, false)})}));
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(At("db.zdx").c_str(), &raw), SQLITE_OK);
  // Object 3 was built with 20 stored bytes; recording 21 makes the stored size disagree with the
  // data.
  ASSERT_EQ(sqlite3_exec(raw, "UPDATE objects SET stored_size = 21 WHERE object_id = 3",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(raw);
  Open("db.zdx");
  struct Case {
    uint32_t id;
    RtStatus status;
    uint32_t size;
  } cases[] = {{1, 0, 1500},
               {2, 0, 7000000},
               {3, RT_ERR_OBJECT_DAMAGED, 0},
               {4, RT_ERR_OBJECT_NOT_FOUND, 0}};
  for (const Case& c : cases) {
    // Filled with sentinels so the checks show that a failure sets size to 0. The other outputs
    // may also be nullptr, as other tests pass.
    uint32_t size = 12345;
    uint16_t cls = 9, rights = 9;
    EXPECT_EQ(RtObjectSize(db_, c.id, 0, &size, &cls, &rights), c.status) << c.id;
    EXPECT_EQ(size, c.size) << c.id;
  }
}

TEST_F(Notes, DatabaseSizeCountsSparseObjectsAsWrittenOut) {
  // Two sparse objects of 3,000,000,000 bytes each add 6,000,000,000 bytes, more than a uint32_t
  // can hold. That is why fileBytes is 64-bit and the sums are divided by 1024 only after adding.
  ASSERT_TRUE(MakeZdx(At("db.zdx"), {Note({File("a", 1, 3000000000u), File("b", 1, 3000000000u),
                                           File("c", 1, 5000, 0, false)})}));
  struct stat st {};
  ASSERT_EQ(stat(At("db.zdx").c_str(), &st), 0);
  uint64_t fileBytes = static_cast<uint64_t>(st.st_size);
  RtDbInfo info{};
  // Without an open handle, and through the handle of the open database.
  ASSERT_EQ(RtDbSize("db.zdx", &info), 0);
  EXPECT_EQ(info.fileKb, fileBytes / 1024);
  EXPECT_EQ(info.sparseKb, 6000000000u / 1024);
  EXPECT_EQ(info.sizeKb, (fileBytes + 6000000000u) / 1024);
  EXPECT_EQ(info.flags, 0u);
  Open("db.zdx");
  RtDbInfo again{};
  // An absolute path to a database that is already open gives the same size.
  ASSERT_EQ(RtDbSize(At("db.zdx").c_str(), &again), 0);
  EXPECT_EQ(again.sizeKb, info.sizeKb);
}

TEST_F(Notes, LockedBlocksCountAsOpenUntilUnlocked) {
  ASSERT_TRUE(MakeZdx(At("db.zdx"), {Note({File("a", 1, 1)})}));
  Open("db.zdx");
  RtHandle n = 0;
  ASSERT_EQ(RtNoteOpen(db_, 1, 0x03000001, &n), 0);
  RtBlockId item{}, value{};
  uint32_t length = 0;
  // The type output may be nullptr.
  ASSERT_EQ(RtItemFirst(n, "$FILE", 5, &item, nullptr, &value, &length), 0);
  uint32_t base = RtOpenHandleCount();
  EXPECT_EQ(RtBlockLock(value.pool), RtBlockLock(value.pool));  // locks nest
  // Only the first lock counts as one more open handle. Nested locks return the same address, and
  // the count drops back only after the last matching unlock.
  EXPECT_EQ(RtOpenHandleCount(), base + 1);
  RtBlockUnlock(value.pool);
  EXPECT_EQ(RtOpenHandleCount(), base + 1);
  RtBlockUnlock(value.pool);
  EXPECT_EQ(RtOpenHandleCount(), base);
  // Pool 0 is never a lockable pool.
  EXPECT_EQ(RtBlockLock(0), nullptr);
  EXPECT_EQ(RtNoteClose(n), 0);
  // A note handle is valid for one close only.
  EXPECT_EQ(RtNoteClose(n), RT_ERR_BAD_HANDLE);
}

TEST_F(Notes, NoteSearchCanOpenNotesAndSurvivesItsDatabaseBeingClosed) {
  std::vector<FixtureNote> notes(50, Note({File("x.txt", 5, 2048)}));
  ASSERT_TRUE(MakeZdx(At("db.zdx"), notes));
  Open("db.zdx");
  struct Context {
    RtHandle db;
    uint32_t opened = 0;
  } ctx{db_};
  RtFormula formula = 0;
  RtStatus compileError = 0;
  ASSERT_EQ(RtFormulaCompile("@Attachments", 12, &formula, &compileError), 0);
  auto openEach = [](void* c, const RtSearchMatch* m) -> RtStatus {
    auto* context = static_cast<Context*>(c);
    RtHandle n = 0;
    if (RtNoteOpen(context->db, m->noteId, 0x03000001, &n) == 0) {
      ++context->opened;
      RtNoteClose(n);
    }
    // Closing the database from inside the callback makes RtSearch return RT_ERR_BAD_HANDLE
    // instead of going on with a dead handle.
    if (context->opened == 10) RtDbClose(context->db);
    return 0;
  };
  EXPECT_EQ(RtSearch(db_, formula, 2, 1, openEach, &ctx), RT_ERR_BAD_HANDLE);
  EXPECT_EQ(ctx.opened, 10u);
  // Set to 0 so TearDown does not close the handle a second time.
  db_ = 0;  // closed by the callback
  RtMemFree(formula);
}

}  // namespace

TEST_F(Notes, ADatabaseOfOneMailboxRowHasTheMailboxsSize) {
  struct Case {
    const char* name;
    const char* sql;  // run on the database; "" leaves it without a mailbox table
    // Only a single row with an integer byte count makes the file count as a mailbox. sizeKb is
    // then 5000000/1024 = 4882 and RT_DB_MAILBOX is set; otherwise sizeKb is the file plus sparse
    // bytes.
    bool mailbox;     // the size is the row's bytes, 5000000
  } cases[] = {
      {"none", "", false},
      {"one",
       "CREATE TABLE mailbox (path TEXT NOT NULL, bytes INTEGER NOT NULL);"
       "INSERT INTO mailbox VALUES ('a/inbox', 5000000)",
       true},
      {"two",
       "CREATE TABLE mailbox (path TEXT NOT NULL, bytes INTEGER NOT NULL);"
       "INSERT INTO mailbox VALUES ('a', 5000000), ('b', 7)",
       false},
      {"empty", "CREATE TABLE mailbox (path TEXT NOT NULL, bytes INTEGER NOT NULL)", false},
      {"text bytes",
       "CREATE TABLE mailbox (path TEXT, bytes);"
       "INSERT INTO mailbox VALUES ('a', 'many')",
       false},
      {"no bytes column", "CREATE TABLE mailbox (path TEXT); INSERT INTO mailbox VALUES ('a')",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case's index in the array gives each case its own file, db-0.zdx to db-5.zdx.
    std::string name = std::string("db-") + std::to_string(&c - cases) + ".zdx";
    ASSERT_TRUE(MakeZdx(At(name), {Note({File("a", 1, 3000000)})}));
    if (*c.sql) {
      sqlite3* raw = nullptr;
      ASSERT_EQ(sqlite3_open(At(name).c_str(), &raw), SQLITE_OK);
      ASSERT_EQ(sqlite3_exec(raw, c.sql, nullptr, nullptr, nullptr), SQLITE_OK);
      sqlite3_close(raw);
    }
    struct stat st {};
    ASSERT_EQ(stat(At(name).c_str(), &st), 0);
    uint64_t fileBytes = static_cast<uint64_t>(st.st_size);
    RtDbInfo info{};
    ASSERT_EQ(RtDbSize(name.c_str(), &info), 0);
    EXPECT_EQ(info.sizeKb, c.mailbox ? 5000000u / 1024 : (fileBytes + 3000000) / 1024);
    EXPECT_EQ(info.fileKb, fileBytes / 1024);
    // The mailbox row changes only sizeKb and flags; sparseKb stays 3000000/1024 = 2929 in every
    // case.
    EXPECT_EQ(info.sparseKb, 3000000u / 1024);
    EXPECT_EQ(info.flags, c.mailbox ? RT_DB_MAILBOX : 0u);
  }
}
