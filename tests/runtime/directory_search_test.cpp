// The directory search: which files it reports, in which order, with which $Path.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "runtime/rt.h"
#include "tests/runtime/runtime_session.h"

namespace fs = std::filesystem;

namespace {

// Fixture whose Search helper opens a path with RtDbOpen and runs RtSearch with formula 0. A
// directory handle accepts that formula, while the Notes tests show a database handle refuses it
// with RT_ERR_FORMULA. The helper returns the $Path summary value of each match, in the order the
// matches are reported.
class DirectorySearch : public RuntimeSession {
 protected:
  // The $Path of every match, in the order reported, searching `path`.
  std::vector<std::string> Search(const std::string& path, RtStatus* status = nullptr) {
    RtHandle h = 0;
    // Relative paths and the empty path are resolved against the session's data directory, dir_,
    // so Search("") lists the whole data directory.
    EXPECT_EQ(RtDbOpen(path.c_str(), &h), 0) << path;
    struct Seen {
      std::vector<std::string> paths;
      // The index the next match must carry, so the callback can check that matchIndex runs 0, 1,
      // 2 and so on without gaps or repeats.
      uint32_t nextIndex = 0;
    } seen;
    RtStatus s = RtSearch(
        h, 0, 6, 0x2004,
        [](void* ctx, const RtSearchMatch* m) -> RtStatus {
          auto* seen = static_cast<Seen*>(ctx);
          EXPECT_EQ(m->matchIndex, seen->nextIndex++);
          char value[256];
          // The returned count includes the terminating NUL, so a value that is found gives at
          // least 1, and a missing name gives 0.
          uint32_t n = RtSummaryValue(m->summary, "$Path", value, sizeof value);
          EXPECT_GT(n, 0u);
          seen->paths.push_back(value);
          return 0;
        },
        &seen);
    // Only written when the caller asks for it; the callback's own return value of 0 keeps the
    // search going.
    if (status) *status = s;
    EXPECT_EQ(RtDbClose(h), 0);
    return seen.paths;
  }
};

// The expected order is plain byte order. '.' (0x2E) sorts before 'B' (0x42), which sorts before
// 'a' (0x61). "a-b.zdx" comes before "a.zdx" because '-' is 0x2D, and "a.zdx" comes before
// "a/b.zdx" because '/' is 0x2F. The extension matches in any case, hidden files count, a bare
// "zdx" does not, and a directory named dir.zdx is descended into but not reported.
TEST_F(DirectorySearch, ReportsZdxFilesRecursivelyInByteOrderOfTheirPaths) {
  for (const char* f : {"a.zdx", "a-b.zdx", "a/b.zdx", "B.ZDX", ".hidden.zdx", "notes.txt",
                        "zdx", "sub/deeper/c.Zdx", "dir.zdx/x.zdx", "sub/readme"}) {
    dir_.write(f, "any bytes: the search does not open the files");
  }
  // If this link were followed, sub/deeper/c.Zdx would be reported a second time under link/.
  fs::create_directory_symlink(At("sub"), At("link"));        // not followed
  fs::create_symlink(At("a.zdx"), At("linked.zdx"));          // a file all the same
  fs::create_symlink(At("nowhere.zdx"), At("dangling.zdx"));  // not a file
  std::vector<std::string> expected = {".hidden.zdx", "B.ZDX",           "a-b.zdx",
                                       "a.zdx",       "a/b.zdx",         "dir.zdx/x.zdx",
                                       "linked.zdx",  "sub/deeper/c.Zdx"};
  EXPECT_EQ(Search(""), expected);
  // A subdirectory of the data directory: paths still relative to the data directory.
  EXPECT_EQ(Search("sub"), std::vector<std::string>{"sub/deeper/c.Zdx"});
  // An absolute path inside the data directory, even with a trailing slash, gives the same
  // data-relative result as the relative name.
  EXPECT_EQ(Search(At("sub/")), std::vector<std::string>{"sub/deeper/c.Zdx"});
}

TEST_F(DirectorySearch, OutsideTheDataDirectoryPathsAreAbsolute) {
  TempDir other;
  other.write("x/one.zdx", "");
  std::string root = fs::path(other.path()).lexically_normal().string();
  // The expected path is the normalised root joined with the path below it, so the test compares
  // against a root without "." or ".." parts.
  EXPECT_EQ(Search(root), std::vector<std::string>{root + "/x/one.zdx"});
  EXPECT_TRUE(Search(At("")).empty());  // an empty data directory
}

TEST_F(DirectorySearch, UnreadableSubdirectoriesAreSkippedWithAWarning) {
  if (IsRoot()) GTEST_SKIP() << "permissions do not apply to root";
  dir_.write("ok.zdx", "");
  dir_.write("closed/hidden.zdx", "");
  fs::permissions(At("closed"), fs::perms::none);
  testing::internal::CaptureStderr();
  // Starts non-zero so that the check below proves Search really stored a success status.
  RtStatus s = 1;
  EXPECT_EQ(Search("", &s), std::vector<std::string>{"ok.zdx"});
  EXPECT_EQ(s, 0);
  // The warning names the skipped directory, while the search itself still returns 0.
  EXPECT_NE(testing::internal::GetCapturedStderr().find("closed"), std::string::npos);
}

TEST_F(DirectorySearch, SummaryValuesThatDoNotFitAreNotCut) {
  // The path is 120 + 1 + 120 + 1 + 5 = 247 characters, so 248 with its NUL: it fits in 512 bytes
  // but not in 100.
  std::string deep = std::string(120, 'd') + "/" + std::string(120, 'e') + "/f.zdx";
  dir_.write(deep, "");
  RtHandle h = 0;
  ASSERT_EQ(RtDbOpen("", &h), 0);
  struct Result {
    uint32_t full = 0, small = 0, missing = 0;
    std::string fullText, smallText;
  } r;
  RtSearch(
      h, 0, 6, 0x2004,
      [](void* ctx, const RtSearchMatch* m) -> RtStatus {
        auto* r = static_cast<Result*>(ctx);
        char big[512], small[100], none[10];
        // Filling the buffer with 'x' means the "" result below can only come from a NUL written
        // at its start, not from untouched memory.
        std::memset(small, 'x', sizeof small);
        r->full = RtSummaryValue(m->summary, "$Path", big, sizeof big);
        r->fullText = big;
        r->small = RtSummaryValue(m->summary, "$Path", small, sizeof small);
        r->smallText = small;
        r->missing = RtSummaryValue(m->summary, "$Title", none, sizeof none);
        return 0;
      },
      &r);
  RtDbClose(h);
  EXPECT_EQ(r.fullText, deep);
  EXPECT_EQ(r.full, deep.size() + 1);
  // The count is the full size needed, 248, even though nothing was copied, so a caller can
  // compare it with its buffer size and retry with a larger one.
  EXPECT_EQ(r.small, deep.size() + 1);  // more than the buffer: the caller can tell
  EXPECT_EQ(r.smallText, "");
  EXPECT_EQ(r.missing, 0u);
}

// Handle 4711 was never returned by an open, so the search is refused before the callback is ever
// used.
TEST_F(DirectorySearch, SearchingAHandleThatIsNotOpenFails) {
  EXPECT_EQ(RtSearch(
                4711, 0, 6, 0x2004, [](void*, const RtSearchMatch*) -> RtStatus { return 0; },
                nullptr),
            RT_ERR_BAD_HANDLE);
}

}  // namespace
