// A merge too large for memory, for real: velkest -a under an address-space limit
// (ulimit -v) over a data file of 400,000 distinct attachments, whose catalogue needs
// more than the limit. The run must not be killed: it says memory ran out, points to
// the scale-out query, marks its report incomplete and fails. (Not in a sanitizer
// build: the sanitizer reserves far more address space than any such limit.)
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/e2e/e2e_server.h"
#include "tests/support/run_binary.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

TEST_F(ServerTest, MergeTooLargeForMemorySaysSoInsteadOfBeingKilled) {
  if (kSanitized) GTEST_SKIP() << "an address-space limit does not apply under the sanitizer";
  std::string records = "HEADR* *0*100*0\nDBASE*big.zdx*1000*1\n";
  for (int i = 0; i < 400000; ++i) {
    char line[96];
    std::snprintf(line, sizeof line, "ATTMT*%d*n%07d.pdf*12*%d*%d*1\n", i + 12, i, i, i + 1);
    records += line;
  }
  records += "FOOTR*0\n";
  work.write("big.csv", records);

  RunSpec spec;
  spec.cwd = work.path().string();
  spec.env = {{"ZDX_LOG", "server.log"}, {"VELKEST_JSON", "figures.json"}};
  // 40 MB of address space: the program and its buffers fit, the catalogue does not.
  spec.args = {"-c", "ulimit -v 40000 && exec \"$0\" -a big.csv -o report.txt", VELKEST_BIN};
  spec.timeoutSeconds = 120;
  RunResult r = RunProgram("/bin/sh", spec);
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_NE(r.err.find("velkest: out of memory"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("docs/scale-out.md"), std::string::npos) << r.err;
  std::string report = work.read("report.txt");
  const std::string last = "\nIncomplete report: memory ran out, duplicates may be missing.\n";
  ASSERT_GE(report.size(), last.size());
  EXPECT_EQ(report.substr(report.size() - last.size()), last);
  // Nor a JSON document that would look complete.
  EXPECT_FALSE(std::filesystem::exists(work.path() / "figures.json"));
  EXPECT_NE(r.err.find("the HTML and JSON reports were not written"), std::string::npos)
      << r.err;

  // Without the limit the same merge completes.
  RunResult whole = run({"-a", "big.csv", "-o", "whole.txt"});
  EXPECT_EQ(whole.exitCode, 0) << whole.err;
  EXPECT_EQ(work.read("whole.txt").find("Incomplete report"), std::string::npos);
}

}  // namespace
