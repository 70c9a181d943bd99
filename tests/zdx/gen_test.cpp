// zdx gen, end to end: determinism, folder layout, the planned share of repeats, every
// size class filled, the odd notes and items of a real server, and the optional faults.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <tuple>

#include "runtime/rt.h"
#include "tests/support/run_binary.h"
#include "tests/support/temp_dir.h"
#include "tests/zdx/zdx_readers.h"
#include "tests/zdx/zdx_run.h"

namespace fs = std::filesystem;

namespace {

// Puts "gen" and the target directory before the given options and runs the zdx binary.
RunResult Gen(const std::string& dir, std::vector<std::string> options) {
  std::vector<std::string> args = {"gen", dir};
  args.insert(args.end(), options.begin(), options.end());
  return Zdx(args);
}

// Every file below dir, relative path -> content.
std::map<std::string, std::string> Snapshot(const TempDir& dir, const std::string& sub) {
  std::map<std::string, std::string> files;
  fs::path root = dir.path() / sub;
  // Keys each regular file by its path relative to sub, so snapshots taken under different roots
  // compare equal when layout and bytes match. Directories are not recorded, so an empty folder
  // leaves no trace.
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    std::string relative = fs::relative(entry.path(), root).string();
    files[relative] = dir.read(sub + "/" + relative);
  }
  return files;
}

// Drops broken.zdx, the file --faults writes that the runtime refuses to open, so callers can read
// every remaining name as a database.
std::vector<std::string> Databases(const std::map<std::string, std::string>& files) {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : files) {
    if (name != "broken.zdx") names.push_back(name);
  }
  return names;
}

// Two runs with the same options into separate folders must be byte-identical. A third run that
// adds only --seed 2 must change user0000.zdx.
TEST(Gen, SameArgumentsGiveIdenticalFilesInTheExpectedFolders) {
  TempDir dir;
  const std::vector<std::string> options = {"--databases", "12", "--attachments", "500",
                                            "--faults"};
  RunResult first = Gen(dir.file("one"), options);
  ASSERT_EQ(first.exitCode, 0) << first.err;
  RunResult second = Gen(dir.file("two"), options);
  ASSERT_EQ(second.exitCode, 0) << second.err;
  auto one = Snapshot(dir, "one");
  auto two = Snapshot(dir, "two");
  EXPECT_TRUE(one == two) << "two runs with the same arguments differ";

  std::set<std::string> names;
  for (const auto& [name, bytes] : one) names.insert(name);
  // Twelve databases split into six mail, two apps, one archive, plus names, admin and events.
  // --faults adds broken.zdx, for thirteen files.
  const std::set<std::string> expected = {
      "mail/user0000.zdx", "mail/user0001.zdx", "mail/user0002.zdx",
      "mail/user0003.zdx", "mail/user0004.zdx", "mail/user0005.zdx",
      "apps/app0000.zdx",  "apps/app0001.zdx",  "apps/archive/arch0000.zdx",
      "names.zdx",         "admin.zdx",         "events.zdx",
      "broken.zdx"};
  EXPECT_EQ(names, expected);

  RunResult other = Gen(dir.file("three"), {"--databases", "12", "--attachments", "500",
                                            "--faults", "--seed", "2"});
  ASSERT_EQ(other.exitCode, 0) << other.err;
  EXPECT_NE(Snapshot(dir, "three")["mail/user0000.zdx"], one["mail/user0000.zdx"]);
}

TEST(Gen, AttachmentsRepeatsSizeClassesAndCompressionAsPlanned) {
  TempDir dir;
  const std::string root = dir.file("server");
  // 3000 attachments with 30 percent duplicates gives the 900 duplicates the summary line must
  // report.
  RunResult r = Gen(root, {"--databases", "20", "--attachments", "3000", "--duplicates", "30",
                           "--seed", "7"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("20 databases"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("3000 attachments, 900 duplicates"), std::string::npos) << r.out;

  using Identity = std::tuple<std::string, uint32_t, uint32_t>;
  // An attachment is identified by name, file size and stored size. everywhere gathers these
  // across all databases, so the total minus its size counts repeats server-wide.
  std::set<Identity> everywhere;
  uint64_t total = 0, withinDatabases = 0;
  // Stored-size classes: under 1 KB, then the histogram's limits, then 1 GB and over.
  const uint64_t limits[] = {1024,    4096,    8192,     16384,     32768,  65536,
                             1 << 20, 5 << 20, 20 << 20, 100 << 20, 1 << 30};
  // Twelve classes for eleven limits: class c holds stored sizes below limits[c] and at or above
  // limits[c-1], and class 11 holds 1 GB and over.
  std::vector<uint32_t> perClass(12, 0);
  uint32_t perCompression[4] = {};
  for (const std::string& name : Databases(Snapshot(dir, "server"))) {
    SCOPED_TRACE(name);
    const std::string path = root + "/" + name;
    SeenDatabase seen = ReadWithRuntime(path);
    ASSERT_TRUE(seen.opened);
    EXPECT_EQ(seen.damagedNotes, 0u);
    std::set<Identity> here;
    uint64_t storedBytes = 0;
    for (const SeenAttachment& a : seen.attachments) {
      Identity id{a.name, a.fileSize, a.storedSize};
      here.insert(id);
      everywhere.insert(id);
      storedBytes += a.storedSize;
      // Steps past each limit the size reaches. For example, 5000 bytes passes 1024 and 4096,
      // stops at 8192 and lands in class 2; 1 << 30 or more runs to c = 11.
      size_t c = 0;
      while (c < 11 && a.storedSize >= limits[c]) ++c;
      ++perClass[c];
      // Asserting before indexing keeps an unexpected code from writing past the four-element
      // perCompression array.
      ASSERT_LT(a.compression, 4);
      ++perCompression[a.compression];
      if (a.compression == 0) {
        EXPECT_EQ(a.fileSize, a.storedSize);
      }
    }
    total += seen.attachments.size();
    // here merges repeats inside one database, so its shortfall counts the duplicates that share a
    // database with their original.
    withinDatabases += seen.attachments.size() - here.size();
    // Sparse objects count in full in the database size.
    EXPECT_GE(seen.sizeKb, storedBytes / 1024);
  }
  EXPECT_EQ(total, 3000u);
  EXPECT_EQ(total - everywhere.size(), 900u);
  // More than 270 and fewer than 630 of the 900 duplicates must fall inside a single database.
  // Repeats must therefore occur both within and across databases.
  EXPECT_GT(withinDatabases, 900u * 3 / 10);
  EXPECT_LT(withinDatabases, 900u * 7 / 10);
  // Every class must be filled, including 1 GB and over.
  for (size_t c = 0; c < perClass.size(); ++c) EXPECT_GT(perClass[c], 0u) << "class " << c;
  for (uint16_t code = 0; code < 4; ++code) EXPECT_GT(perCompression[code], 0u);
  EXPECT_GT(perCompression[2], total / 2);  // mostly LZ1
}

// What a real server also holds, and the estimator must step over.
TEST(Gen, ServerHoldsTheOddNotesAndItems) {
  TempDir dir;
  const std::string root = dir.file("server");
  // Only user0000.zdx is checked, so each odd case must appear at least once in that one database.
  ASSERT_EQ(Gen(root, {"--databases", "3", "--attachments", "300"}).exitCode, 0);
  const std::string db = root + "/mail/user0000.zdx";
  struct Case {
    const char* what;
    const char* sql;
  };
  // Counts class-1 notes lacking $FILE, $FILE items on notes of other classes, and $FILE items
  // whose first two value bytes are not hex 03 00. It also counts Subject items and objects with
  // NULL and non-NULL data.
  const Case cases[] = {
      {"documents without attachments",
       "SELECT count(*) FROM notes WHERE note_class = 1 AND note_id NOT IN"
       " (SELECT note_id FROM items WHERE name = '$FILE')"},
      {"notes of another class holding $FILE items",
       "SELECT count(DISTINCT n.note_id) FROM notes n JOIN items i USING (note_id)"
       " WHERE n.note_class <> 1 AND i.name = '$FILE'"},
      {"$FILE items of another type",
       "SELECT count(*) FROM items WHERE name = '$FILE' AND hex(substr(value, 1, 2)) <> "
       "'0300'"},
      {"Subject items", "SELECT count(*) FROM items WHERE name = 'Subject'"},
      {"sparse objects", "SELECT count(*) FROM objects WHERE data IS NULL"},
      {"objects with real bytes", "SELECT count(*) FROM objects WHERE data IS NOT NULL"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> rows = QueryColumn(db, c.sql);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_GT(std::stoi(rows[0]), 0) << c.what;
  }
  // Any object holding real bytes must have exactly stored_size of them. NULL (sparse) objects are
  // exempt from this check.
  EXPECT_EQ(QueryColumn(db,
                        "SELECT count(*) FROM objects WHERE data IS NOT NULL"
                        " AND length(data) <> stored_size"),
            std::vector<std::string>{"0"});
}

TEST(Gen, FaultsAddOneDamagedNoteAndABrokenFile) {
  TempDir dir;
  // Runs a clean and a faulty server with the same sizes, so the only differences come from
  // --faults.
  for (bool faults : {false, true}) {
    SCOPED_TRACE(faults ? "with faults" : "without faults");
    const std::string root = dir.file(faults ? "faulty" : "clean");
    std::vector<std::string> options = {"--databases", "6", "--attachments", "200"};
    if (faults) options.push_back("--faults");
    RunResult r = Gen(root, options);
    ASSERT_EQ(r.exitCode, 0) << r.err;

    uint32_t damaged = 0;
    uint64_t attachments = 0;
    for (const std::string& name : Databases(Snapshot(dir, faults ? "faulty" : "clean"))) {
      SeenDatabase seen = ReadWithRuntime(root + "/" + name);
      damaged += seen.damagedNotes;
      attachments += seen.attachments.size();
      // A damaged note may appear only in user0000.zdx.
      if (seen.damagedNotes) {
        EXPECT_EQ(name, "mail/user0000.zdx");
      }
    }
    EXPECT_EQ(damaged, faults ? 1u : 0u);
    EXPECT_EQ(attachments, 200u);  // the damaged note is extra
    EXPECT_EQ(fs::exists(root + "/broken.zdx"), faults);
    if (faults) {
      // broken.zdx is opened straight through the runtime, between RtInit and RtTerm. It must be
      // refused as not a ZDX database, which is a stricter result than any open failure.
      ASSERT_EQ(RtInit(0, nullptr), 0);
      RtHandle handle = 0;
      EXPECT_EQ(RtDbOpenEx((root + "/broken.zdx").c_str(), 4, &handle), RT_ERR_NOT_ZDX);
      RtTerm();
      EXPECT_NE(r.out.find("damaged note"), std::string::npos) << r.out;
    }
  }
}

// A non-empty target must exit 1. The one-file snapshot shows gen wrote nothing beside keep.txt.
TEST(Gen, RefusesADirectoryThatIsNotEmpty) {
  TempDir dir;
  dir.write("server/keep.txt", "mine");
  RunResult r = Gen(dir.file("server"), {});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("not empty"), std::string::npos) << r.err;
  EXPECT_EQ(Snapshot(dir, "server").size(), 1u);
}

}  // namespace
