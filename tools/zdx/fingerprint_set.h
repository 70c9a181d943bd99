// A compact set of 64-bit fingerprints (open addressing, linear probing) that remembers
// which attachment identities the generator has already used. 8 bytes a slot instead of
// a node per entry, so a million-attachment server costs a few megabytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class FingerprintSet {
 public:
  // Adds the fingerprint; false when it was already there.
  bool Insert(uint64_t fingerprint);
  bool Contains(uint64_t fingerprint) const;
  uint64_t size() const { return count_; }

 private:
  void Grow();
  size_t Slot(uint64_t fingerprint) const;
  std::vector<uint64_t> slots_;  // 0 marks an empty slot
  uint64_t count_ = 0;
};
