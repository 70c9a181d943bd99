// Diagnostics: lines said now go out at once; held lines wait for sayHeld and come out
// kind by kind, whatever order they were held in, once each.
#include "output/diagnostics.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

// What the calls write to standard error.
template <typename Calls>
std::string standardError(Calls calls) {
  std::fflush(stderr);
  FILE* capture = std::tmpfile();
  const int saved = dup(fileno(stderr));
  dup2(fileno(capture), fileno(stderr));
  calls();
  std::fflush(stderr);
  dup2(saved, fileno(stderr));
  close(saved);
  std::string text;
  std::rewind(capture);
  for (int c; (c = std::fgetc(capture)) != EOF;) text += static_cast<char>(c);
  std::fclose(capture);
  return text;
}

TEST(Diagnostics, HeldLinesComeKindByKindAfterTheLinesSaidNow) {
  Diagnostics diagnostics(nullptr);
  const std::string said = standardError([&] {
    diagnostics.hold(Diagnostics::Held::Outcome, "outcome 1");
    diagnostics.say("now");
    diagnostics.hold(Diagnostics::Held::Figures, "figures 1");
    diagnostics.hold(Diagnostics::Held::Outcome, "outcome 2");
    diagnostics.sayf("formatted %d %s", 7, "x");
    EXPECT_TRUE(diagnostics.holds(Diagnostics::Held::Figures));
  });
  EXPECT_EQ(said, "now\nformatted 7 x\n");
  EXPECT_EQ(standardError([&] { diagnostics.sayHeld(); }), "figures 1\noutcome 1\noutcome 2\n");
  EXPECT_FALSE(diagnostics.holds(Diagnostics::Held::Outcome));
  EXPECT_EQ(standardError([&] { diagnostics.sayHeld(); }), "");  // once each
}

}  // namespace
