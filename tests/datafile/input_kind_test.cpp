// The rule that tells an indirect file (-a LIST) from a data file, on names and on the
// first bytes of files.
#include "datafile/input_kind.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

TEST(AnalyzerInputKind, NameDecidesOnlyAtTheEnd) {
  struct Case {
    const char* name;
    AnalyzerInputKind kind;
  };
  const Case cases[] = {
      {"servers.ind", AnalyzerInputKind::List},
      {"SERVERS.IND", AnalyzerInputKind::List},
      {"dir.x/Servers.Ind", AnalyzerInputKind::List},
      {".ind", AnalyzerInputKind::List},
      {"jakarta.indonesia.csv", AnalyzerInputKind::ListUnlessDataRecord},
      {"servers.ind.txt", AnalyzerInputKind::ListUnlessDataRecord},
      {"servers.IND.txt", AnalyzerInputKind::DataFile},
      {"server1.csv", AnalyzerInputKind::DataFile},
      {"ind", AnalyzerInputKind::DataFile},
      {"", AnalyzerInputKind::DataFile},
  };
  for (const Case& c : cases) EXPECT_EQ(AnalyzerInputKindOfName(c.name), c.kind) << c.name;
}

TEST(AnalyzerInputKind, FirstLineIsADataRecordAndTheFileIsRewound) {
  struct Case {
    std::string content;
    bool record;
  };
  const Case cases[] = {
      {"HEADR*/srv*0*0*0\nFOOTR*0\n", true},
      {"DBASE*a.zdx*1*1\n", true},
      {"ATTMT*1*a*1*1*1*0\n", true},
      {"FOOTR*0\n", true},
      {"server1.csv\nserver2.csv\n", false},
      {"HEADR\n", false},
      {"HEADRS*x\n", false},
      {"", false},
      {"headr*x\n", false},
  };
  for (const Case& c : cases) {
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    std::fwrite(c.content.data(), 1, c.content.size(), file);
    std::fseek(file, 0, SEEK_END);
    EXPECT_EQ(StartsWithDataRecord(file), c.record) << c.content;
    std::string back(c.content.size() + 1, '\0');
    back.resize(std::fread(back.data(), 1, back.size(), file));
    EXPECT_EQ(back, c.content);
    std::fclose(file);
  }
}

}  // namespace
