// The identity rule of a run: VELKEST_MATCH as parsed by velkest and the cluster alike,
// and, unset, the header of the first file read.
#include "datafile/match_rule.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(MatchSetting, ParsesTheTwoWordsAndNothingElse) {
  struct Case {
    const char* value;
    bool given, content, understood;
  } const cases[] = {
      {"", false, false, true},          {"name", true, false, true},
      {"content", true, true, true},     {"Content", false, false, false},
      {"content ", false, false, false}, {"sha256", false, false, false},
  };
  for (const Case& c : cases) {
    const MatchSetting s = ParseMatchSetting(c.value);
    EXPECT_EQ(s.given, c.given) << c.value;
    EXPECT_EQ(s.content, c.content) << c.value;
    EXPECT_EQ(s.understood, c.understood) << c.value;
  }
}

TEST(MatchSetting, AGivenRuleOverridesTheHeadersAndTheFirstFileReadDecidesOtherwise) {
  using H = HeaderSays;
  struct Case {
    const char* setting;
    std::vector<HeaderSays> says;
    bool content;
  } const cases[] = {
      {"", {}, false},
      {"", {H::Content}, true},
      {"", {H::Nothing, H::Content, H::Name}, true},  // a file not opened is passed over
      {"", {H::Name, H::Content}, false},
      {"name", {H::Content}, false},
      {"content", {H::Name}, true},
      {"bogus", {H::Content}, true},  // not understood: as if unset
  };
  for (const Case& c : cases) {
    EXPECT_EQ(
        RunOfFilesMatchesContent(ParseMatchSetting(c.setting), c.says.data(), c.says.size()),
        c.content)
        << c.setting << " over " << c.says.size() << " file(s)";
  }
}

}  // namespace
