// Bucket limits from VELKEST_BUCKETS and the row a stored size falls into.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "estimate/records.h"
#include "tests/support/estimate_state.h"

namespace {

// Default byte limits of the eleven rows; the trailing 0 marks the last row, which has no upper
// bound, so sizes from 1073741824 up to 0xFFFFFFFF land there.
const std::vector<uint32_t> DEFAULTS = {
    4096, 8192, 16384, 32768, 65536, 1048576, 5242880, 20971520, 104857600, 1073741824, 0};

class BucketLimits : public ::testing::Test, protected EstimateState {
 protected:
  // Lists every row's limit in order, the trailing 0 included, so it compares directly with
  // DEFAULTS.
  std::vector<uint32_t> limits() const {
    std::vector<uint32_t> out;
    for (const SizeBucket& row : buckets.rows) out.push_back(row.limit);
    return out;
  }
};

// applyLimits changes the shared state, so resetEstimateState must bring back every default.
TEST_F(BucketLimits, ResetRestoresTheDefaults) {
  ASSERT_TRUE(applyLimits("1,2,3,4,5,6,7,8,9,10"));
  resetEstimateState();
  EXPECT_EQ(limits(), DEFAULTS);
}

TEST_F(BucketLimits, AcceptsTenStrictlyIncreasingValues) {
  struct Case {
    const char* text;
    std::vector<uint32_t> expected;
  };
  // The text gives kilobytes and each value is multiplied by 1024: 4 becomes 4096 and 1048576
  // becomes 1073741824, which is why the second list equals DEFAULTS. Values past the tenth are
  // ignored. 4194303 × 1024 = 4294966272 still fits in 32 bits.
  const Case cases[] = {
      {"1,2,3,4,5,6,7,8,9,10",
       {1024, 2048, 3072, 4096, 5120, 6144, 7168, 8192, 9216, 10240, 0}},
      {"4,8,16,32,64,1024,5120,20480,102400,1048576", DEFAULTS},
      {"4,,8,16,32,64,1024,5120,20480,102400,1048576", DEFAULTS},  // empty field skipped
      {",4,8,16,32,64,1024,5120,20480,102400,1048576,", DEFAULTS},
      {" 4, +8,16kb,32,64,1024,5120,20480,102400,1048576", DEFAULTS},  // lenient digits
      {"1,2,3,4,5,6,7,8,9,10,3",
       {1024, 2048, 3072, 4096, 5120, 6144, 7168, 8192, 9216, 10240, 0}},
      {"1,2,3,4,5,6,7,8,9,4194303",
       {1024, 2048, 3072, 4096, 5120, 6144, 7168, 8192, 9216, 4294966272u, 0}},
  };
  for (const Case& c : cases) {
    resetEstimateState();
    EXPECT_TRUE(applyLimits(c.text)) << c.text;
    EXPECT_EQ(limits(), c.expected) << c.text;
  }
}

// Each rejected list leaves the defaults untouched. 4194304 × 1024 = 2^32 does not fit, and the
// negative values must not slip through as large unsigned patterns.
TEST_F(BucketLimits, RejectedListsKeepTheLimits) {
  const char* cases[] = {
      "",
      "1,2,3,4,5,6,7,8,9",                       // nine values
      "1,2,3,4,5,5,7,8,9,10",                    // a repeated value
      "1,2,3,4,6,5,7,8,9,10",                    // a decreasing pair
      "1,2,3,4,5,6,7,8,9,4194304",               // would not fit a byte limit
      "1,2,3,4,5,6,7,8,9,99999999999999999999",  // far too large, must not wrap
      "-1,2,3,4,5,6,7,8,9,10",                   // negative: a huge two's-complement pattern
      "1,2,3,4,5,6,7,8,9,-4294967295",
      "a,b,c,d,e,f,g,h,i,j",  // no digits: all zero
  };
  for (const char* text : cases) {
    resetEstimateState();
    EXPECT_FALSE(applyLimits(text)) << text;
    EXPECT_EQ(limits(), DEFAULTS) << text;
  }
  EXPECT_FALSE(applyLimits(nullptr));
}

TEST_F(BucketLimits, LoadReadsTheSetting) {
  // The value is copied into previous before setenv, because setenv may invalidate the pointer
  // getenv returned.
  const char* saved = getenv("VELKEST_BUCKETS");
  const std::string previous = saved != nullptr ? saved : "";
  setenv("VELKEST_BUCKETS", "1,2,3,4,5,6,7,8,9,10", 1);
  loadBucketLimits(buckets);
  EXPECT_EQ(buckets.rows[9].limit, 10240u);

  resetEstimateState();
  unsetenv("VELKEST_BUCKETS");
  loadBucketLimits(buckets);
  EXPECT_EQ(limits(), DEFAULTS);
  // The variable is restored only if it was set before; otherwise the unsetenv above has already
  // put things back.
  if (saved != nullptr) setenv("VELKEST_BUCKETS", previous.c_str(), 1);
}

// A size equal to a limit falls into the next row: 4096 goes to row 1 and 10240 to the open row
// 10.
TEST_F(BucketLimits, LimitsAreExclusiveUpperBounds) {
  struct Case {
    uint32_t size;
    int row;
  };
  const Case defaults[] = {{0, 0},     {4095, 0},       {4096, 1},        {8191, 1},
                           {65536, 5}, {1073741823, 9}, {1073741824, 10}, {0xFFFFFFFFu, 10}};
  for (const Case& c : defaults) EXPECT_EQ(bucketFor(buckets, c.size), c.row) << c.size;

  ASSERT_TRUE(applyLimits("1,2,3,4,5,6,7,8,9,10"));
  EXPECT_EQ(bucketFor(buckets, 10239), 9);
  EXPECT_EQ(bucketFor(buckets, 10240), 10);
  EXPECT_EQ(bucketFor(buckets, 1024), 1);
}

}  // namespace
