// SplitMix64: a tiny pseudo-random generator whose output is fixed by its seed alone, so
// generated servers are byte-identical for the same arguments on every platform and
// standard library (the std distributions give no such promise).
#pragma once

#include <cstdint>

class SplitMix64 {
 public:
  explicit SplitMix64(uint64_t seed) : state_(seed) {}

  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }

  // A number in [0, bound); bound 0 gives 0. The tiny modulo bias does not matter here.
  uint64_t Below(uint64_t bound) { return bound == 0 ? 0 : Next() % bound; }

  // A number in [low, high); high <= low gives low.
  uint64_t Between(uint64_t low, uint64_t high) {
    return high <= low ? low : low + Below(high - low);
  }

 private:
  uint64_t state_;
};

// Mixes a value into a well-spread 64-bit fingerprint (the SplitMix64 finaliser).
inline uint64_t Mix64(uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
