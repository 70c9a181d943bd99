// A server of more than 4 TB: the run-wide figures add up beyond 32 bits of KB, while
// each row keeps its database's figures, in a scan and in the analysis of its data file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/e2e_server.h"
#include "tests/support/zdx_fixture.h"

namespace {

constexpr uint32_t kObject = 4000000000u;  // 3906250 KB stored per attachment
constexpr int kCopies = 500;               // per database: about 1.8 TB each

class LargeServer : public ServerTest {
 protected:
  void SetUp() override {
    FixtureNote note;
    for (int i = 0; i < kCopies; ++i)
      note.attachments.push_back({"backup.img", kObject, kObject});
    for (const char* name : {"one.zdx", "two.zdx", "three.zdx"}) {
      ASSERT_TRUE(MakeZdx(data.file(name), {note}));
    }
  }
};

TEST_F(LargeServer, RunWideSumsGoBeyondFourTerabytes) {
  RunResult scan = run({"-Z"});
  ASSERT_EQ(scan.exitCode, 0) << scan.err;
  // 1500 copies of 3906250 KB: 5859375000 KB stored, all but one of them duplicates.
  EXPECT_EQ(ValueAfter(scan.out, "Total Attachments found:"), "1500");
  EXPECT_EQ(ValueAfter(scan.out, "Total Duplicate Attachments found:"), "1499");
  EXPECT_EQ(ValueAfter(scan.out, "Total Disk Savings:"), "5584.2 GB");
  EXPECT_EQ(ValueAfter(scan.out, "Estimate Size of VELK dir:"), "3.7 GB");
  // Each database holds 1953125000 KB of objects plus its file.
  uint64_t databasesKb = 0;
  for (const char* name : {"one.zdx", "two.zdx", "three.zdx"}) {
    databasesKb += (std::filesystem::file_size(data.file(name)) + 500ull * kObject) / 1024;
  }
  char size[32];
  snprintf(size, sizeof size, "%3.1f GB",
           static_cast<double>(static_cast<float>(databasesKb) / 1048576.0f));
  EXPECT_EQ(ValueAfter(scan.out, "Total Size of ZDX's Examined:"), size) << scan.out;

  // The data file carries each database's 32-bit fields; its analysis adds them up alike.
  RunResult written = run({"-c", "-Z"});
  ASSERT_EQ(written.exitCode, 0) << written.err;
  std::string dataFile;
  for (const auto& entry : std::filesystem::directory_iterator(work.path())) {
    if (entry.path().extension() == ".csv") dataFile = entry.path().string();
  }
  ASSERT_FALSE(dataFile.empty());
  RunResult analysed = run({"-a", dataFile, "-Z"});
  ASSERT_EQ(analysed.exitCode, 0) << analysed.err;
  for (const char* label : {"Total Duplicate Attachments found:", "Total Disk Savings:",
                            "Estimate Size of VELK dir:", "Total Size of ZDX's Examined:"}) {
    EXPECT_EQ(ValueAfter(analysed.out, label), ValueAfter(scan.out, label)) << label;
  }
}

}  // namespace
