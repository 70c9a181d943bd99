// FormatSize: the unit thresholds, number forms and buffer bounds.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "output/report_output.h"

namespace {

std::string formatted(uint64_t value, uint16_t unit) {
  char out[32];
  FormatSize(value, out, sizeof out, unit);
  return out;
}

struct SizeCase {
  uint16_t unit;
  uint64_t value;
  const char* text;
};

TEST(FormatSize, ChoosesUnitAndNumberForm) {
  const SizeCase cases[] = {
      {SIZE_KILOBYTES, 0, "0.0 KB"},
      {SIZE_KILOBYTES, 512, "512.0 KB"},
      {SIZE_KILOBYTES, 1023, "1023.0 KB"},
      {SIZE_KILOBYTES, 1024, "1.0 MB"},
      {SIZE_KILOBYTES, 1536, "1.5 MB"},
      {SIZE_KILOBYTES, 1048575, "1024.0 MB"},
      {SIZE_KILOBYTES, 1048576, "1.0 GB"},
      {SIZE_BYTES_WHOLE, 4096, " 4 KB"},
      {SIZE_BYTES_WHOLE, 65536, "64 KB"},
      {SIZE_BYTES_WHOLE, 1048576, " 1 MB"},
      {SIZE_BYTES_WHOLE, 104857600, "100 MB"},
      {SIZE_BYTES_WHOLE, 1073741824, " 1 GB"},
      {SIZE_BYTES, 0, "0.0 KB"},
      {SIZE_BYTES, 4096, "4.0 KB"},
      {SIZE_BYTES, 5242880, "5.0 MB"},
      // The largest values stay in gigabytes and do not wrap.
      {SIZE_KILOBYTES, 0xFFFFFFFFu, "4096.0 GB"},
      {SIZE_BYTES, 0xFFFFFFFFu, "4.0 GB"},
      // Run-wide sums beyond 4 TB.
      {SIZE_KILOBYTES, 6078939054ull, "5797.3 GB"},
  };
  for (const SizeCase& c : cases) {
    EXPECT_EQ(formatted(c.value, c.unit), c.text) << "unit " << c.unit << " value " << c.value;
  }
}

TEST(FormatSize, NeverWritesPastTheGivenSize) {
  char out[8];
  memset(out, 'x', sizeof out);
  FormatSize(1023, out, 5, SIZE_KILOBYTES);  // "1023.0 KB" cut to 4 characters
  EXPECT_STREQ(out, "1023");
  EXPECT_EQ(out[5], 'x');

  FormatSize(1023, out, 0, SIZE_KILOBYTES);  // no room at all: untouched
  EXPECT_STREQ(out, "1023");
}

}  // namespace
