// Command lines zdx must refuse as usage errors (status 2) before touching any file,
// and the help of every command.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/run_binary.h"
#include "tests/support/temp_dir.h"
#include "tests/zdx/zdx_run.h"

namespace {

// Every case must exit with status 2, put "usage" in stderr, print nothing on stdout, and leave
// neither db nor out on disk. Neither path is created beforehand, so if either one exists, the
// tool wrote something before it rejected the command line.
TEST(Usage, BadArgumentsAreUsageErrorsAndWriteNothing) {
  TempDir dir;
  dir.write("file.txt", "x");
  const std::string out = dir.file("out");
  const std::string db = dir.file("db.zdx");
  const std::string file = dir.file("file.txt");
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"frobnicate"},
      {"create"},
      {"create", db, db},
      {"create", db, "--force"},
      {"attach", db},
      {"attach", db, file, "--compression", "zip"},
      {"attach", db, file, "--compression"},
      {"attach", db, file, "--compression=lz1", "--compression=none"},
      {"list"},
      {"list", db, db},
      {"stat"},
      {"stat", db, db},
      {"gen"},
      {"gen", out, out},
      {"gen", out, "--databases", "0"},
      {"gen", out, "--databases", "ten"},
      {"gen", out, "--attachments", "-5"},
      {"gen", out, "--duplicates", "101"},
      {"gen", out, "--seed", "99999999999999999999"},
      {"gen", out, "--faults=yes"},
      {"gen", out, "--verbose"},
  };
  for (const auto& args : cases) {
    std::string line;
    // Joining with a trailing space puts the whole command line into the failure trace, e.g. "gen
    // <out> --verbose ".
    for (const auto& a : args) line += a + " ";
    SCOPED_TRACE(line);
    RunResult r = Zdx(args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("usage"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    // Each case is checked on its own, so a stray file from one case also fails every later case.
    EXPECT_FALSE(std::filesystem::exists(db));
    EXPECT_FALSE(std::filesystem::exists(out));
  }
}

TEST(Usage, EveryCommandHasHelp) {
  for (const std::string command : {"create", "attach", "list", "stat", "gen"}) {
    RunResult r = Zdx({command, "--help"});
    EXPECT_EQ(r.exitCode, 0);
    // rfind with position 0 is a prefix test. For "attach", stdout must begin with "usage: zdx
    // attach ".
    EXPECT_EQ(r.out.rfind("usage: zdx " + command + " ", 0), 0u) << r.out;
  }
  // The top-level help must list the gen command with its DIR argument.
  RunResult top = Zdx({"--help"});
  EXPECT_EQ(top.exitCode, 0);
  EXPECT_NE(top.out.find("gen DIR"), std::string::npos);
}

}  // namespace
