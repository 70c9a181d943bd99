// Single-precision extrapolation of a sampled run's figures.
#include "report/extrapolation.h"

#include <cmath>

float analysedShare(uint32_t totalKb, uint32_t skippedKb) {
  if (totalKb == 0) return 1.0f;
  const float total = static_cast<float>(totalKb);
  const float skipped = static_cast<float>(skippedKb);
  const float share = (total - skipped) / total;
  // Also rejects NaN: the comparisons are false for it.
  if (!(share > 0.0f && share <= 1.0f)) return 1.0f;
  return share;
}

uint32_t truncateToUint32(float value) {
  if (!(value > 0.0f)) return 0;
  // 4294967296 is exactly representable; anything at or above it does not fit.
  if (value >= 4294967296.0f) return UINT32_MAX;
  return static_cast<uint32_t>(value);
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
    figures.velkifiedKb = truncateToUint32(remaining / share);
  }

  // Each distinct object carries 40 bytes of store overhead; unlike the measured line,
  // the fraction of a KB is kept here.
  const float objects = candidates - duplicates;
  const float overheadKb = objects * 40.0f * 0.0009765625f;
  const float storeKb = uniqueKb + overheadKb;
  figures.storeKb = truncateToUint32(storeKb / share);

  figures.savingsKb = truncateToUint32(duplicateKb / share);
  return figures;
}
