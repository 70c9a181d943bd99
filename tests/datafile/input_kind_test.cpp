// The rule that tells an indirect file (-a LIST) from a data file, on names and on the
// first bytes of files.
#include "datafile/input_kind.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// The name and the first line together, as the analyzer and the cluster's loader read
// them: a lower-case ".ind" anywhere makes a list unless a data record comes first; an
// ".ind" ending in another case makes a list only of a first line without '*'.
TEST(AnalyzerInputKind, NameAndFirstLineDecide) {
  struct Case {
    const char* name;
    std::string content;
    bool list;
  };
  const std::string names = "server1.csv\nserver2.csv\n";
  const std::string data = "HEADR* *0*30\nFOOTR*0\n";
  const Case cases[] = {
      {"servers.ind", names, true},
      {"servers.ind", data, false},
      {"servers.ind", "**DBASE*a.zdx*1*2\n", false},
      {"servers.ind", "HEADRS*x\n", true},
      {"servers.ind.txt", names, true},
      {"jakarta.indonesia.csv", data, false},
      {".ind", names, true},
      {"SERVERS.IND", names, true},
      {"DATA0.IND", data, false},
      {"DATA0.IND", "a*b\n", false},
      {"dir.x/Servers.Ind", names, true},
      {"dir.x/Servers.Ind", "ATTMT*1*a*1*1*1*0\n", false},
      {"servers.IND.txt", names, false},
      {"server1.csv", names, false},
      {"ind", names, false},
      {"", names, false},
  };
  for (const Case& c : cases) {
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    std::fwrite(c.content.data(), 1, c.content.size(), file);
    std::rewind(file);  // as opened
    EXPECT_EQ(AnalyzerInputIsList(c.name, file), c.list) << c.name << ": " << c.content;
    std::string back(c.content.size() + 1, '\0');
    back.resize(std::fread(back.data(), 1, back.size(), file));
    EXPECT_EQ(back, c.content) << "not rewound";
    std::fclose(file);
  }
}

TEST(AnalyzerInputKind, DataRecordLine) {
  struct Case {
    const char* line;
    bool record;
  };
  const Case cases[] = {
      {"HEADR*/srv*0*0*0", true},
      {"DBASE*a.zdx*1*1", true},
      {"ATTMT*1*a*1*1*1*0", true},
      {"FOOTR*0", true},
      {"***FOOTR*0", true},
      {"HEADR", true},
      {"HEADRS*x", false},
      {"headr*x", false},
      {"server1.csv", false},
      {"", false},
      {"***", false},
      {" HEADR*x", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsDataRecordLine(c.line), c.record) << c.line;
}

}  // namespace
