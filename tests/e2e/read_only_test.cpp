// The read-only promise: whatever the options, a scan leaves every database of the
// server byte-identical and creates nothing beside them (no journal, -wal or -shm
// file), apart from the server log the runtime keeps in the data directory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/bad_input_support.h"

namespace {

TEST(ReadOnly, EveryOptionCombinationLeavesTheServerAsItWas) {
  TempDir data;
  TempDir work;
  RunSpec gen;
  gen.args = {"gen",     data.path().string(), "--databases", "6",      "--attachments",
              "120",     "--duplicates",       "25",          "--seed", "11",
              "--faults"};
  RunResult made = RunZdx(gen);
  ASSERT_EQ(made.exitCode, 0) << made.err;
  work.write("list.txt", "apps/app0000.zdx\nmail/user0000.zdx\nbroken.zdx\nmissing.zdx\n");
  const TreeSnapshot before = SnapshotTree(data.path());

  const std::vector<std::vector<std::string>> options = {
      {"-v"}, {"-Z"}, {"-p", "50"}, {"-c"}, {"-o", "out.txt"}};
  const std::vector<std::vector<std::string>> modes = {
      {}, {"mail/user0000.zdx"}, {"-i", "list.txt"}};
  std::string dataFile;
  for (const auto& mode : modes) {
    for (unsigned mask = 0; mask < (1u << options.size()); ++mask) {
      RunSpec spec;
      spec.args = mode;
      for (size_t i = 0; i < options.size(); ++i) {
        if (mask & (1u << i))
          spec.args.insert(spec.args.end(), options[i].begin(), options[i].end());
      }
      // The server log takes its default place, the data directory.
      spec.env = {{"ZDX_DATA_DIR", data.path().string()}};
      spec.cwd = work.path().string();
      RunResult r = RunVelkest(spec);
      std::string label;
      for (const std::string& a : spec.args) label += a + " ";
      EXPECT_EQ(r.exitCode, 0) << label << r.err;
      TreeSnapshot after = SnapshotTree(data.path());
      ASSERT_EQ(after.count("server.log"), 1u) << label;
      after.erase("server.log");
      ASSERT_EQ(after, before) << "the run changed the server: " << label;
    }
  }

  // Analysing what the -c runs wrote reads no database at all.
  for (const auto& entry : std::filesystem::directory_iterator(work.path())) {
    if (entry.path().extension() == ".csv") dataFile = entry.path().filename().string();
  }
  ASSERT_FALSE(dataFile.empty());
  RunSpec analyse;
  analyse.args = {"-a", dataFile, "-v"};
  analyse.env = {{"ZDX_DATA_DIR", data.path().string()}};
  analyse.cwd = work.path().string();
  EXPECT_EQ(RunVelkest(analyse).exitCode, 0);
  TreeSnapshot after = SnapshotTree(data.path());
  after.erase("server.log");
  EXPECT_EQ(after, before);
}

}  // namespace
