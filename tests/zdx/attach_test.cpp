// zdx create and attach, end to end: what the runtime reads back must be the files as
// given, with stored sizes that are the real compressed lengths.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/run_binary.h"
#include "tests/support/temp_dir.h"
#include "tests/zdx/zdx_readers.h"
#include "tests/zdx/zdx_run.h"
#include "tools/zdxwriter.h"

namespace {

// Sets both the access and modification times to a whole number of seconds, so the time read back
// can be compared exactly. The ASSERT returns only from this helper, not from the calling test.
void SetModified(const std::string& path, int64_t seconds) {
  struct timespec times[2] = {{static_cast<time_t>(seconds), 0},
                              {static_cast<time_t>(seconds), 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

std::string Compressible() {
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "line " + std::to_string(i % 37) + " of the report\n";
  return text;
}

// A xorshift generator from a fixed seed, so the bytes are the same on every run but have no
// repetition for a compressor to use.
std::string Incompressible(size_t size) {
  std::string bytes(size, '\0');
  uint32_t x = 2463534242u;
  for (char& c : bytes) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    c = static_cast<char>(x);
  }
  return bytes;
}

struct CompressionCase {
  const char* option;
  uint16_t code;
};

// gtest calls PrintTo for the parameter in failure messages, so a failure shows the option name
// instead of raw struct bytes.
void PrintTo(const CompressionCase& c, std::ostream* os) { *os << c.option; }

class AttachCompression : public ::testing::TestWithParam<CompressionCase> {};

TEST_P(AttachCompression, StoresRealCompressedBytesAndTheFileAsGiven) {
  TempDir dir;
  const std::string db = dir.file("mail.zdx");
  const std::vector<std::pair<std::string, std::string>> files = {
      {"docs/Q3 report.txt", Compressible()},
      {"docs/r\xc3\xa9sum\xc3\xa9.bin", Incompressible(3000)},
      {"empty.dat", ""},
  };
  std::vector<std::string> args = {"attach", db};
  for (const auto& [name, bytes] : files) {
    dir.write(name, bytes);
    SetModified(dir.file(name), 1700000000 + static_cast<int64_t>(bytes.size()));
    args.push_back(dir.file(name));
  }
  // The option follows the file paths, so attach must accept options after its positional
  // arguments.
  args.push_back(std::string("--compression=") + GetParam().option);
  // attach refuses a path that is not already a database (see OnlyIntoAnExistingZdxDatabase), so
  // create must run first.
  ASSERT_EQ(Zdx({"create", db}).exitCode, 0);
  RunResult attach = Zdx(args);
  ASSERT_EQ(attach.exitCode, 0) << attach.err;

  SeenDatabase seen = ReadWithRuntime(db);
  ASSERT_TRUE(seen.opened);
  ASSERT_EQ(seen.attachments.size(), files.size());
  // Relies on the runtime returning the attachments in command-line order. All of them are
  // expected in note 1, because one attach run adds one document.
  for (size_t i = 0; i < files.size(); ++i) {
    const SeenAttachment& a = seen.attachments[i];
    const std::string& content = files[i].second;
    SCOPED_TRACE(files[i].first);
    EXPECT_EQ(a.noteId, 1u);
    EXPECT_EQ(a.name, std::filesystem::path(files[i].first).filename().string());
    EXPECT_EQ(a.fileSize, content.size());
    EXPECT_EQ(a.compression, GetParam().code);
    EXPECT_EQ(a.modified, 1700000000 + static_cast<int64_t>(content.size()));

    std::string expected;
    // The expected stored size comes from compressing the same content with ZdxCompress, so the
    // check is exact equality rather than a range.
    ASSERT_TRUE(ZdxCompress(content, GetParam().code, &expected));
    EXPECT_EQ(a.storedSize, expected.size());
    RawObject object = ReadObject(db, a.objectId);
    EXPECT_FALSE(object.sparse);
    EXPECT_EQ(object.data.size(), a.storedSize);
    // With no compression the stored bytes must be the file itself; otherwise Inflate must turn
    // them back into the original, the empty file included.
    EXPECT_EQ(GetParam().code == ZDX_COMPRESSION_NONE ? object.data : Inflate(object.data),
              content);
  }
  // Compression must really have happened where it can.
  if (GetParam().code != ZDX_COMPRESSION_NONE) {
    // Only the repetitive text is held to this bound; the random file is not, since its bytes
    // cannot be shrunk.
    EXPECT_LT(seen.attachments[0].storedSize, files[0].second.size() / 2);
  }
}

// The name generator removes '-' because gtest test names may hold only letters, digits and
// underscores, so huffman-lz1 becomes huffmanlz1.
INSTANTIATE_TEST_SUITE_P(EveryCode, AttachCompression,
                         ::testing::Values(CompressionCase{"none", 0},
                                           CompressionCase{"huffman", 1},
                                           CompressionCase{"lz1", 2},
                                           CompressionCase{"huffman-lz1", 3}),
                         [](const auto& info) {
                           std::string name = info.param.option;
                           std::erase(name, '-');
                           return name;
                         });

TEST(Attach, EachRunAddsOneDocumentAfterTheExistingOnes) {
  TempDir dir;
  const std::string db = dir.file("a.zdx");
  dir.write("one.txt", "first");
  dir.write("two.txt", "second");
  ASSERT_EQ(Zdx({"create", db}).exitCode, 0);
  ASSERT_EQ(Zdx({"attach", db, dir.file("one.txt")}).exitCode, 0);
  RunResult second = Zdx({"attach", db, dir.file("two.txt"), dir.file("one.txt")});
  ASSERT_EQ(second.exitCode, 0) << second.err;

  SeenDatabase seen = ReadWithRuntime(db);
  ASSERT_EQ(seen.attachments.size(), 3u);
  EXPECT_EQ(seen.attachments[0].noteId, 1u);
  EXPECT_EQ(seen.attachments[1].noteId, 2u);
  EXPECT_EQ(seen.attachments[1].name, "two.txt");
  EXPECT_EQ(seen.attachments[2].name, "one.txt");
  // Each attachment has an object of its own.
  EXPECT_NE(seen.attachments[0].objectId, seen.attachments[2].objectId);
}

// A failing attach must not leave a document with some of the files.
TEST(Attach, RefusedFileLeavesTheDatabaseUnchanged) {
  TempDir dir;
  dir.write("good.txt", "good");
  ASSERT_EQ(mkdir(dir.file("folder").c_str(), 0755), 0);
  {
    // Larger than SQLite holds in one value; sparse, so it costs no disk space.
    int fd = open(dir.file("huge.iso").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, 1100000000), 0);
    close(fd);
  }
  struct Case {
    const char* file;
    std::vector<std::string> extra;
    const char* message;
  };
  const Case cases[] = {
      {"missing.txt", {}, "No such file"},
      {"folder", {}, "not a regular file"},
      {"huge.iso", {"--compression", "none"}, "at most"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // Each case gets its own fresh database, so rows left by one case cannot affect the counts of
    // another.
    const std::string db = dir.file(std::string(c.file) + ".zdx");
    ASSERT_EQ(Zdx({"create", db}).exitCode, 0);
    std::vector<std::string> args = {"attach", db, dir.file("good.txt"), dir.file(c.file)};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    RunResult r = Zdx(args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(QueryColumn(db, "SELECT count(*) FROM notes"), std::vector<std::string>{"0"});
    EXPECT_EQ(QueryColumn(db, "SELECT count(*) FROM objects"), std::vector<std::string>{"0"});
  }
}

// A plain text file must be refused with exit 1 and keep its bytes. A missing path must not be
// created by attach.
TEST(Attach, OnlyIntoAnExistingZdxDatabase) {
  TempDir dir;
  dir.write("file.txt", "data");
  dir.write("notes.zdx", "plain text, not a database");
  RunResult foreign = Zdx({"attach", dir.file("notes.zdx"), dir.file("file.txt")});
  EXPECT_EQ(foreign.exitCode, 1);
  EXPECT_NE(foreign.err.find("not a ZDX database"), std::string::npos) << foreign.err;
  EXPECT_EQ(dir.read("notes.zdx"), "plain text, not a database");

  RunResult missing = Zdx({"attach", dir.file("absent.zdx"), dir.file("file.txt")});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_FALSE(std::filesystem::exists(dir.file("absent.zdx")));
}

// create must make a database the runtime opens with no attachments. It must refuse an existing
// path, name it in the error, and leave its content as it was.
TEST(Create, MakesAnEmptyDatabaseAndNeverOverwrites) {
  TempDir dir;
  const std::string db = dir.file("new.zdx");
  RunResult created = Zdx({"create", db});
  ASSERT_EQ(created.exitCode, 0) << created.err;
  SeenDatabase seen = ReadWithRuntime(db);
  EXPECT_TRUE(seen.opened);
  EXPECT_TRUE(seen.attachments.empty());

  dir.write("taken.zdx", "somebody's data");
  RunResult again = Zdx({"create", dir.file("taken.zdx")});
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_NE(again.err.find("taken.zdx"), std::string::npos);
  EXPECT_EQ(dir.read("taken.zdx"), "somebody's data");
}

}  // namespace
