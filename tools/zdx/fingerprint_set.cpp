// Open-addressing fingerprint set for the generator's uniqueness checks.
#include "tools/zdx/fingerprint_set.h"

namespace {

// 0 marks an empty slot, so a real fingerprint of 0 is stored as 1. Two identities then
// share a fingerprint, which only makes the generator draw again: never a false "new".
uint64_t NonZero(uint64_t fingerprint) { return fingerprint == 0 ? 1 : fingerprint; }

}  // namespace

size_t FingerprintSet::Slot(uint64_t fingerprint) const {
  size_t mask = slots_.size() - 1;
  size_t slot = static_cast<size_t>(fingerprint) & mask;
  while (slots_[slot] != 0 && slots_[slot] != fingerprint) slot = (slot + 1) & mask;
  return slot;
}

bool FingerprintSet::Contains(uint64_t fingerprint) const {
  if (slots_.empty()) return false;
  return slots_[Slot(NonZero(fingerprint))] != 0;
}

bool FingerprintSet::Insert(uint64_t fingerprint) {
  fingerprint = NonZero(fingerprint);
  // Kept at most half full so probes stay short.
  if ((count_ + 1) * 2 > slots_.size()) Grow();
  size_t slot = Slot(fingerprint);
  if (slots_[slot] != 0) return false;
  slots_[slot] = fingerprint;
  ++count_;
  return true;
}

void FingerprintSet::Grow() {
  std::vector<uint64_t> old = std::move(slots_);
  slots_.assign(old.empty() ? 1024 : old.size() * 2, 0);
  for (uint64_t fingerprint : old) {
    if (fingerprint != 0) slots_[Slot(fingerprint)] = fingerprint;
  }
}
