// The sampling generator of -p: state = state * 214013 + 2531011 (mod 2^32), draws
// (state >> 16) & 0x7fff. Seeded with the percentage, so the same percentage over the
// same databases in the same order passes over the same databases every run.
#pragma once

#include <cstdint>

void seedSampling(uint32_t seed);
uint32_t drawSample();
