// Damaged, foreign, locked and hostile databases in a directory run: each is reported
// and counted, the sound database beside it is still scanned, the run exits 0, and no
// file of the server changes.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "tests/e2e/bad_input_support.h"
#include "tests/support/zdx_fixture.h"
#include "tools/zdxwriter.h"

namespace fs = std::filesystem;

namespace {

FixtureNote noteWith(const std::string& name, uint32_t fileSize, uint32_t storedSize) {
  FixtureAttachment a;
  a.name = name;
  a.fileSize = fileSize;
  a.storedSize = storedSize;
  FixtureNote note;
  note.attachments = {a};
  return note;
}

void runSql(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
  sqlite3_close(db);
}

// Builds case.zdx (or whatever stands in for it) at the path given.
using Build = std::function<void(const std::string& path)>;

class BadDatabaseTest : public BadInputTest {
 protected:
  // good.zdx holds one sound attachment of 4 KB, so every run has something to count.
  void SetUp() override {
    ASSERT_TRUE(MakeZdx(data.file("good.zdx"), {noteWith("ok.txt", 9000, 4096)}));
  }
};

struct OpenFailure {
  const char* name;
  Build build;
  const char* status;  // as the error line shows it
};

class DatabaseThatDoesNotOpen : public BadDatabaseTest,
                                public ::testing::WithParamInterface<OpenFailure> {};

TEST_P(DatabaseThatDoesNotOpen, IsReportedCountedAndLeftAlone) {
  GetParam().build(data.file("case.zdx"));
  TreeSnapshot before = SnapshotTree(data.path());
  RunResult r = runAs({"-Z"}, false);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(
      r.out.find(std::string("Error opening database case.zdx: ") + GetParam().status + "\n"),
      std::string::npos)
      << r.out;
  EXPECT_EQ(Analyzed(r.out), 1);
  EXPECT_EQ(Skipped(r.out), 1);
  EXPECT_EQ(Attachments(r.out), 1);
  EXPECT_EQ(SnapshotTree(data.path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Files, DatabaseThatDoesNotOpen,
    ::testing::Values(
        OpenFailure{"ZeroLength", [](const std::string& path) { std::ofstream{path}; },
                    "0x104"},
        OpenFailure{"RandomBytes",
                    [](const std::string& path) {
                      std::string bytes(8192, '\0');
                      uint32_t state = 7;
                      for (char& c : bytes) {
                        state = state * 214013u + 2531011u;
                        c = static_cast<char>(state >> 16);
                      }
                      std::ofstream(path, std::ios::binary) << bytes;
                    },
                    "0x104"},
        OpenFailure{"ForeignSqliteFile",
                    [](const std::string& path) {
                      runSql(path, "CREATE TABLE notes (x); INSERT INTO notes VALUES (1)");
                    },
                    "0x104"},
        OpenFailure{"FutureFormatVersion",
                    [](const std::string& path) {
                      ASSERT_TRUE(MakeZdx(path, {noteWith("a.txt", 10, 10)}));
                      runSql(path, "PRAGMA user_version = 2");
                    },
                    "0x105"},
        OpenFailure{"TruncatedMidPage",
                    [](const std::string& path) {
                      std::vector<FixtureNote> notes(300,
                                                     noteWith("a-long-file-name.txt", 1, 1));
                      ASSERT_TRUE(MakeZdx(path, notes));
                      std::ifstream in(path, std::ios::binary);
                      std::string bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
                      ASSERT_GT(bytes.size(), 3u * 4096u);
                      std::ofstream(path, std::ios::binary | std::ios::trunc)
                          << bytes.substr(0, bytes.size() / 2 + 100);
                    },
                    "0x108"}),
    [](const ::testing::TestParamInfo<OpenFailure>& info) { return info.param.name; });

TEST_F(BadDatabaseTest, DatabaseLockedByAWriterIsSkippedWithoutWaitingLong) {
  ASSERT_TRUE(MakeZdx(data.file("case.zdx"), {noteWith("a.txt", 10, 10)}));
  sqlite3* writer = nullptr;
  ASSERT_EQ(sqlite3_open(data.file("case.zdx").c_str(), &writer), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(writer, "BEGIN EXCLUSIVE; INSERT INTO notes VALUES (50, 1)", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  RunResult r = runAs({"-Z"}, false);
  sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(writer);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find("Error opening database case.zdx: 0x115\n"), std::string::npos) << r.out;
  EXPECT_EQ(Analyzed(r.out), 1);
  EXPECT_EQ(Skipped(r.out), 1);
}

TEST_F(BadDatabaseTest, UnreadableDatabaseIsPermissionDenied) {
  ASSERT_TRUE(MakeZdx(data.file("case.zdx"), {noteWith("a.txt", 10, 10)}));
  OpenToEveryone(data.path());
  OpenToEveryone(work.path());
  fs::permissions(data.file("case.zdx"), fs::perms::none);
  TreeSnapshot before = SnapshotTree(data.path());
  RunResult r = runAs({"-Z"}, true);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("Error opening database case.zdx: 0x106\n"), std::string::npos) << r.out;
  EXPECT_EQ(Analyzed(r.out), 1);
  EXPECT_EQ(Skipped(r.out), 1);
  EXPECT_EQ(SnapshotTree(data.path()), before);
}

// Notes that are damaged or point nowhere: the database opens, the sound attachment of
// its first note counts, and each bad one is counted among the errors.
TEST_F(BadDatabaseTest, DamagedAttachmentItemsAreCountedAsErrors) {
  std::string error;
  auto writer = ZdxWriter::Create(data.file("case.zdx"), &error);
  ASSERT_TRUE(writer) << error;
  uint32_t note = 0, object = 0;
  ASSERT_TRUE(writer->AddNote(1, &note));
  ASSERT_TRUE(writer->AddObject(0, 2048, nullptr, &object));
  ASSERT_TRUE(writer->AddAttachmentItem(note, "fine.txt", object, 5000, 0, 0));
  // A value shorter than the descriptor.
  ASSERT_TRUE(writer->AddNote(1, &note));
  ASSERT_TRUE(writer->AddRawItem(note, "$FILE", std::string("\x03\x00", 2) + "0123456789"));
  // A value shorter than its declared name length.
  ASSERT_TRUE(writer->AddNote(1, &note));
  ASSERT_TRUE(writer->AddAttachmentItemDeclared(note, "ab", 500, object, 10, 0, 0));
  // An object id with no object.
  ASSERT_TRUE(writer->AddNote(1, &note));
  ASSERT_TRUE(writer->AddAttachmentItem(note, "lost.bin", 999, 10, 0, 0));
  ASSERT_TRUE(writer->Close()) << writer->error();
  TreeSnapshot before = SnapshotTree(data.path());

  RunResult r = runAs({"-Z", "-v"}, false);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find("Error reading attachment lost.bin in database case.zdx: 0x10a\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(Analyzed(r.out), 2);
  EXPECT_EQ(Skipped(r.out), 3);
  EXPECT_EQ(Attachments(r.out), 2);
  EXPECT_NE(r.out.find("  fine.txt "), std::string::npos);
  EXPECT_EQ(SnapshotTree(data.path()), before);
}

// Names are bytes, not text: control characters, invalid UTF-8, a NUL and 65,535 bytes
// are counted like any other name, and written to the data file as one field each.
TEST_F(BadDatabaseTest, NamesOfAnyBytesAndLength) {
  std::string control;
  for (int c = 1; c < 0x20; ++c) control.push_back(static_cast<char>(c));
  std::string invalidUtf8 = "\xff\xfe\xc3(\xe2\x82.txt";
  std::string withNul("a\0b.txt", 7);
  std::string longest(65535, 'L');
  ASSERT_TRUE(
      MakeZdx(data.file("case.zdx"), {noteWith(control, 1, 100), noteWith(invalidUtf8, 2, 200),
                                      noteWith(withNul, 3, 300), noteWith(longest, 4, 400)}));
  TreeSnapshot before = SnapshotTree(data.path());

  RunResult r = runAs({"-Z", "-v"}, false);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Skipped(r.out), 0);
  EXPECT_EQ(Attachments(r.out), 5);
  EXPECT_EQ(SnapshotTree(data.path()), before);
  // The listing shows control bytes as "?": no line end or escape sequence of a name
  // reaches the report.
  EXPECT_NE(r.out.find("\n  " + std::string(25, '?') + " "), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find_first_of(control.substr(0, 9) + control.substr(10)), std::string::npos);

  // The data file: every attachment is one ATTMT record of seven fields.
  RunResult c = runAs({"-Z", "-c"}, false);
  EXPECT_EQ(c.exitCode, 0) << c.err;
  EXPECT_EQ(Attachments(c.out), 5);
  std::string csvName, csv;
  for (const auto& entry : fs::directory_iterator(work.path())) {
    if (entry.path().extension() == ".csv") csvName = entry.path().filename().string();
  }
  csv = work.read(csvName);
  ASSERT_FALSE(csv.empty());
  int records = 0;
  size_t start = 0;
  for (size_t end; (end = csv.find('\n', start)) != std::string::npos; start = end + 1) {
    std::string line = csv.substr(start, end - start);
    if (line.rfind("ATTMT*", 0) != 0) continue;
    ++records;
    EXPECT_EQ(std::count(line.begin(), line.end(), '*'), 6) << line;
    EXPECT_LT(line.size(), 399u);
  }
  EXPECT_EQ(records, 5);
  // The name length is the declared one, also where the name itself is cut.
  EXPECT_NE(csv.find("*65535*4*400*0\n"), std::string::npos);

  // Read back, the analyzer finds the same attachments and no broken record.
  RunResult a = runAs({"-Z", "-a", csvName}, false);
  EXPECT_EQ(a.exitCode, 0);
  EXPECT_NE(a.out.find("encountered 0 records with errors"), std::string::npos) << a.out;
  EXPECT_EQ(Attachments(a.out), 5);
}

}  // namespace
