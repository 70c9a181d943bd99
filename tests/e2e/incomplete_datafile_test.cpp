// Data files that were not written or cannot be read to their end, given to -a: one cut
// before its FOOTR record (a -c run that was interrupted or lost its disk), in a list
// beside a complete one, and an input whose reading fails (a directory). The run names
// each such file on standard error, prints the figures of the part read and fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/e2e/e2e_server.h"

namespace fs = std::filesystem;

namespace {

class IncompleteDataFile : public ServerTest {
 protected:
  // The data file of a complete -c scan of the test server.
  std::string scanRecords() {
    MakeTestServer(data);
    RunResult r = run({"-c", "-o", "scan.txt"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::string records;
    for (const auto& entry : fs::directory_iterator(work.path())) {
      std::string name = entry.path().filename().string();
      if (name.rfind("VELKEST_", 0) == 0) {
        records = work.read(name);
        fs::remove(entry.path());
      }
    }
    return records;
  }
};

TEST_F(IncompleteDataFile, WithoutFooterTheFiguresOfThePartReadAndAFailingStatus) {
  std::string records = scanRecords();
  size_t footer = records.find("FOOTR*");
  ASSERT_NE(footer, std::string::npos) << records;
  work.write("whole.csv", records);
  work.write("cut.csv", records.substr(0, footer));

  RunResult whole = run({"-a", "whole.csv", "-o", "whole.txt"});
  ASSERT_EQ(whole.exitCode, 0) << whole.err;
  EXPECT_EQ(whole.err, "");
  RunResult cut = run({"-a", "cut.csv", "-o", "cut.txt"});
  EXPECT_EQ(cut.exitCode, 1);
  EXPECT_NE(cut.err.find("velkest: data file cut.csv is incomplete"), std::string::npos)
      << cut.err;
  // The footer holds only the error count (0 here): past the line naming the input,
  // the reports are the same.
  auto afterInput = [](const std::string& report) {
    return report.substr(report.find('\n', report.find("Analyzing input file name")));
  };
  EXPECT_EQ(afterInput(work.read("cut.txt")), afterInput(work.read("whole.txt")));

  // In a list, only the cut file is named.
  work.write("both.ind", "whole.csv\ncut.csv\n");
  RunResult both = run({"-a", "both.ind", "-o", "both.txt"});
  EXPECT_EQ(both.exitCode, 1);
  EXPECT_NE(both.err.find("data file cut.csv is incomplete"), std::string::npos) << both.err;
  EXPECT_EQ(both.err.find("whole.csv"), std::string::npos) << both.err;
}

TEST_F(IncompleteDataFile, AnInputWhoseReadFailsIsAReadErrorNotAnEmptyFile) {
  fs::create_directory(work.path() / "records.csv");
  RunResult r = run({"-a", "records.csv", "-o", "report.txt"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("velkest: error reading data file records.csv"), std::string::npos)
      << r.err;
}

}  // namespace
