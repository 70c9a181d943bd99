// The look-ahead schedule: which hints come before which item, for a sequence known in
// full (some items without a hash) and for none at all.
#include "estimate/look_ahead.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class Recorder final : public RunWideLookups {
 public:
  bool split(uint32_t) override { return false; }
  CatalogueResult lookUp(const AttachmentEntry&, uint64_t) override {
    return CatalogueResult::FirstSeen;
  }
  void prefetch(uint64_t hash, bool entries) const override {
    hints.push_back((entries ? "e" : "s") + std::to_string(hash));
  }
  mutable std::vector<std::string> hints;
};

// Items 0..count-1 whose hash is their index; every third has none.
std::vector<std::vector<std::string>> schedule(size_t count) {
  Recorder lookups;
  const LookAhead ahead(&lookups);
  auto hashAt = [](size_t i, uint64_t* hash) {
    *hash = i;
    return i % 3 != 2;
  };
  std::vector<std::vector<std::string>> before;  // [0]: start; [i + 1]: before item i
  ahead.start(count, hashAt);
  before.push_back(lookups.hints);
  for (size_t i = 0; i < count; ++i) {
    lookups.hints.clear();
    ahead.before(i, count, hashAt);
    before.push_back(lookups.hints);
  }
  return before;
}

TEST(LookAhead, EveryHashGetsItsSlotThenItsEntriesAheadOfItsTurn) {
  for (size_t count :
       {size_t{0}, size_t{3}, LookAhead::ENTRIES_AHEAD, LookAhead::SLOTS_AHEAD, size_t{100}}) {
    const auto before = schedule(count);
    for (size_t item = 0; item < count; ++item) {
      // When (the step at which) each hint for this item came.
      int slot = -1, entries = -1;
      for (size_t step = 0; step < before.size(); ++step) {
        for (const std::string& hint : before[step]) {
          if (hint == "s" + std::to_string(item)) slot = static_cast<int>(step);
          if (hint == "e" + std::to_string(item)) entries = static_cast<int>(step);
        }
      }
      if (item % 3 == 2) {
        EXPECT_EQ(slot, -1) << count << " " << item;
        EXPECT_EQ(entries, -1) << count << " " << item;
        continue;
      }
      // Step i + 1 comes before item i: slots SLOTS_AHEAD items early, entries
      // ENTRIES_AHEAD items early, or at the start for the first ones.
      const int turn = static_cast<int>(item) + 1;
      EXPECT_EQ(slot, std::max(0, turn - static_cast<int>(LookAhead::SLOTS_AHEAD)))
          << count << " " << item;
      EXPECT_EQ(entries, std::max(0, turn - static_cast<int>(LookAhead::ENTRIES_AHEAD)))
          << count << " " << item;
    }
  }
}

TEST(LookAhead, WithoutLookupsNothingIsAsked) {
  const LookAhead ahead(nullptr);
  EXPECT_FALSE(ahead.active());
  int asked = 0;
  auto hashAt = [&](size_t, uint64_t* hash) {
    ++asked;
    *hash = 1;
    return true;
  };
  ahead.start(50, hashAt);
  for (size_t i = 0; i < 50; ++i) ahead.before(i, 50, hashAt);
  ahead.slots(1);
  ahead.entries(1);
  EXPECT_EQ(asked, 0);
}

}  // namespace
