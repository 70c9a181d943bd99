// The extrapolated estimate of a sampled run: the analysed share of database space and
// the sample's figures scaled up by it, computed in single precision.
//
// Every field is converted from unsigned 32-bit to float first; differences, the 40-byte
// per-object term and the divisions by the share are float operations, so the printed
// figures are the float results (counts rounded when printed, sizes truncated to KB).
#pragma once

#include <cstdint>

#include "estimate/records.h"

// (totalKb - passedOverKb) / totalKb in float. When that is not a usable share, that is
// when no database space was reached, every database was passed over, or wrapped
// counters give a value outside (0, 1], the share is 1: the figures are then the
// measured ones rather than a division by zero or an inflated guess.
float analysedShare(uint64_t totalKb, uint64_t passedOverKb);

// A non-negative float truncated toward zero to whole units; negative values and NaN
// give 0, values beyond the 64-bit range give UINT64_MAX.
uint64_t truncateToUint64(float value);

struct ExtrapolatedFigures {
  float attachments;     // attachmentCount / F
  float duplicates;      // duplicateCount / F
  uint64_t velkifiedKb;  // (sizeKb - storedKb) / F, 0 when storedKb > sizeKb
  uint64_t storeKb;      // (uniqueKb + objects * 40 / 1024) / F
  uint64_t savingsKb;    // duplicateKb / F
};

ExtrapolatedFigures extrapolate(const DatabaseEstimate& record, float share);
