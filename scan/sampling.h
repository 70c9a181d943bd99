// The sampling generator of -p: state = state * 214013 + 2531011 (mod 2^32), draws
// (state >> 16) & 0x7fff. Seeded with the percentage, so the same percentage over the
// same databases in the same order passes over the same databases every run.
#pragma once

#include <cstdint>

class SamplingGenerator {
 public:
  explicit SamplingGenerator(uint32_t seed) : state_(seed) {}
  uint32_t drawSample() {
    state_ = state_ * 214013u + 2531011u;
    return (state_ >> 16) & 0x7fffu;
  }

 private:
  uint32_t state_;
};
