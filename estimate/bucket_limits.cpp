// The size-bucket limits of the histogram: the VELKEST_BUCKETS setting, parsed and
// validated into byte limits.
#include <cstring>

#include "estimate/records.h"
#include "runtime/rt.h"

namespace {

constexpr int LIMIT_VALUES = BUCKET_COUNT - 1;
// Kilobyte values from here on would not fit a 32-bit byte limit.
constexpr uint32_t FIRST_TOO_LARGE_KB = 4194304u;

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Lenient decimal conversion of the token [begin, end): leading white space, an
// optional sign, then digits up to the first other character (0 without digits). A
// negative value is kept as its 32-bit two's-complement pattern. Magnitudes saturate
// instead of overflowing, which keeps every too-large value too large (and rejected).
uint32_t tokenValue(const char* begin, const char* end) {
  const char* p = begin;
  while (p < end && isBlank(*p)) ++p;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  uint64_t magnitude = 0;
  while (p < end && *p >= '0' && *p <= '9') {
    magnitude = magnitude * 10 + static_cast<uint64_t>(*p - '0');
    if (magnitude > 0xFFFFFFFFull) magnitude = 0xFFFFFFFFull + 1;  // saturated
    ++p;
  }
  if (negative) {
    // Saturate at the most negative 32-bit value, so a negative never wraps back
    // into a small positive pattern.
    if (magnitude > 0x80000000ull) magnitude = 0x80000000ull;
    return static_cast<uint32_t>(0u - static_cast<uint32_t>(magnitude));
  }
  return magnitude > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(magnitude);
}

}  // namespace

bool applyBucketLimits(SizeBucketTable& buckets, const char* text) {
  if (text == nullptr) return false;
  uint32_t values[LIMIT_VALUES] = {};
  int found = 0;
  const char* p = text;
  while (*p != '\0' && found < LIMIT_VALUES) {
    while (*p == ',') ++p;  // a run of commas separates like one
    if (*p == '\0') break;
    const char* end = strchr(p, ',');
    if (end == nullptr) end = p + strlen(p);
    values[found++] = tokenValue(p, end);
    p = end;
  }
  // Missing values stay 0, so a short list fails the increasing test.
  for (int i = 0; i + 1 < LIMIT_VALUES; ++i) {
    if (values[i + 1] <= values[i]) return false;
  }
  // Increasing, so the last value is the largest.
  if (values[LIMIT_VALUES - 1] >= FIRST_TOO_LARGE_KB) return false;
  for (int row = 0; row < LIMIT_VALUES; ++row) buckets.rows[row].limit = values[row] * 1024u;
  buckets.rows[LIMIT_VALUES].limit = 0;
  return true;
}

void loadBucketLimits(SizeBucketTable& buckets) {
  char text[256] = {};
  RtEnvString("VELKEST_BUCKETS", text, sizeof text);
  applyBucketLimits(buckets, text);
}
