// Single-precision extrapolation of a sampled run's figures.
#include "report/extrapolation.h"

#include <cmath>

float analysedShare(uint64_t totalKb, uint64_t passedOverKb) {
  if (totalKb == 0) return 1.0f;
  const float total = static_cast<float>(totalKb);
  const float skipped = static_cast<float>(passedOverKb);
  const float share = (total - skipped) / total;
  // Also rejects NaN: the comparisons are false for it.
  if (!(share > 0.0f && share <= 1.0f)) return 1.0f;
  return share;
}

uint64_t truncateToUint64(float value) {
  if (!(value > 0.0f)) return 0;
  // 2^64 is exactly representable; anything at or above it does not fit.
  if (value >= 18446744073709551616.0f) return UINT64_MAX;
  return static_cast<uint64_t>(value);
}

ExtrapolatedFigures extrapolate(const DatabaseEstimate& record, float share) {
  const float attachments = static_cast<float>(record.attachmentCount);
  const float candidates = static_cast<float>(record.candidateCount);
  const float duplicates = static_cast<float>(record.duplicateCount);
  const float sizeKb = static_cast<float>(record.sizeKb);
  const float storedKb = static_cast<float>(record.storedKb);
  const float uniqueKb = static_cast<float>(record.uniqueKb);
  const float duplicateKb = static_cast<float>(record.duplicateKb);

  ExtrapolatedFigures figures;
  figures.attachments = attachments / share;
  figures.duplicates = duplicates / share;

  // Attachment space larger than the databases (only from a hand-made data file) would
  // make the remaining size negative; the databases cannot shrink below nothing.
  if (record.storedKb > record.sizeKb) {
    figures.velkifiedKb = 0;
  } else {
    const float remaining = sizeKb - storedKb;
    figures.velkifiedKb = truncateToUint64(remaining / share);
  }

  // Each distinct object carries 40 bytes of store overhead; unlike the measured line,
  // the fraction of a KB is kept here.
  const float objects = candidates - duplicates;
  const float overheadKb = objects * 40.0f * 0.0009765625f;
  const float storeKb = uniqueKb + overheadKb;
  figures.storeKb = truncateToUint64(storeKb / share);

  figures.savingsKb = truncateToUint64(duplicateKb / share);
  return figures;
}
