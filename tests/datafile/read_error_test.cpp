// Data files whose reading fails midway (a FILE whose reads fail after a given number
// of bytes) or that end without their FOOTR record: the records before the failure are
// counted, the failure is never taken for the end of the file, and the analysis names
// each such file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/datafile/datafile_fixture.h"
#include "tests/support/failing_file.h"

namespace {

std::string records(int databases) {
  std::string text = "HEADR* *0*100*0\n";
  for (int d = 0; d < databases; ++d) {
    text += "DBASE*db" + std::to_string(d) + "*10*1\n";
    text += "ATTMT*14*a" + std::to_string(d) + ".doc*5*9*2048*1\n";
  }
  return text + "FOOTR*0\n";
}

class ReadErrorTest : public DataFileTest {};

TEST_F(ReadErrorTest, AReadErrorMidwayStopsTheReadingAndIsNotTakenForTheEnd) {
  FailingSource source{records(3), 0};
  source.failAfter = source.bytes.find("DBASE*db2");  // the first two databases read
  FILE* file = OpenFailingFile(&source);
  ASSERT_NE(file, nullptr);
  EXPECT_FALSE(reader_.AnalyzeDataFile(file));
  fclose(file);
  EXPECT_EQ(totals().all.attachmentCount, 2u);
  EXPECT_EQ(totals().analysedDatabases, 2u);
}

TEST_F(ReadErrorTest, TheAnalysisNamesFilesCutByAReadErrorOrWithoutFooter) {
  struct Case {
    const char* label;
    std::string bytes;
    size_t failAfter;
    std::vector<IncompleteDataFile::Kind> expected;
  };
  const std::string whole = records(2);
  const std::string noFooter = whole.substr(0, whole.find("FOOTR"));
  const Case cases[] = {
      {"whole", whole, whole.size() + 1, {}},
      {"no_footer", noFooter, noFooter.size() + 1, {IncompleteDataFile::NO_FOOTER}},
      {"read_error_midway", whole, 20, {IncompleteDataFile::READ_ERROR}},
      {"read_error_at_once", whole, 0, {IncompleteDataFile::READ_ERROR}},
      // The footer was read, then the read failed: still an error, not a clean end.
      {"read_error_after_footer",
       whole + "DBASE*late*1*1\n",
       whole.size(),
       {IncompleteDataFile::READ_ERROR}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    FailingSource source{c.bytes, c.failAfter};
    run_.files.analyzerInput = OpenFailingFile(&source);
    std::snprintf(run_.files.analyzerPath, sizeof run_.files.analyzerPath, "%s", c.label);
    ASSERT_NE(run_.files.analyzerInput, nullptr);
    std::vector<IncompleteDataFile> incomplete;
    RunAnalysis(run_, &incomplete);
    fclose(run_.files.analyzerInput);
    run_.files.analyzerInput = nullptr;
    ASSERT_EQ(incomplete.size(), c.expected.size());
    for (size_t i = 0; i < incomplete.size(); ++i) {
      EXPECT_EQ(incomplete[i].kind, c.expected[i]);
      EXPECT_EQ(incomplete[i].path, c.label);
    }
  }
}

}  // namespace
