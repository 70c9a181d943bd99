// The sampling generator of -p (a linear congruential generator, one 32-bit state).
#include "scan/sampling.h"

namespace {
uint32_t gSamplingState = 1;
}

void seedSampling(uint32_t seed) { gSamplingState = seed; }

uint32_t drawSample() {
  gSamplingState = gSamplingState * 214013u + 2531011u;
  return (gSamplingState >> 16) & 0x7fffu;
}
