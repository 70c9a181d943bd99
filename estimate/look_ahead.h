// LookAhead: the one schedule of cache hints ahead of the run-wide lookups. A large
// catalogue is bound by cache misses, not by instructions: the index slots of the
// attachments SLOTS_AHEAD places ahead, and then the entries those slots point to
// ENTRIES_AHEAD places ahead, are asked for while the attachments before them are
// looked up, so that the misses overlap: far enough ahead that a slot has arrived
// before its entries are asked for, near enough that neither is evicted before its turn.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "estimate/run_wide_lookups.h"

class LookAhead {
 public:
  static constexpr size_t SLOTS_AHEAD = 16;
  static constexpr size_t ENTRIES_AHEAD = 8;
  static_assert(ENTRIES_AHEAD < SLOTS_AHEAD);

  // lookups null: no hints at all (nothing looks duplicates up).
  explicit LookAhead(const RunWideLookups* lookups) : lookups_(lookups) {}
  bool active() const { return lookups_ != nullptr; }

  // A sequence known in full, of `count` items; hashAt(i, &hash) says whether item i
  // has a hash (an attachment) and which. start() before the first item, before(i)
  // before item i is handled.
  template <typename HashAt>
  void start(size_t count, HashAt hashAt) const {
    if (lookups_ == nullptr) return;
    for (size_t i = 0; i < std::min(count, SLOTS_AHEAD); ++i) hint(i, false, hashAt);
    for (size_t i = 0; i < std::min(count, ENTRIES_AHEAD); ++i) hint(i, true, hashAt);
  }
  template <typename HashAt>
  void before(size_t i, size_t count, HashAt hashAt) const {
    if (lookups_ == nullptr) return;
    if (i + SLOTS_AHEAD < count) hint(i + SLOTS_AHEAD, false, hashAt);
    if (i + ENTRIES_AHEAD < count) hint(i + ENTRIES_AHEAD, true, hashAt);
  }

  // A stream read through a window of SLOTS_AHEAD items: slots() for a hash as it
  // enters the window, entries() for the one ENTRIES_AHEAD items from its turn.
  void slots(uint64_t hash) const {
    if (lookups_ != nullptr) lookups_->prefetch(hash, false);
  }
  void entries(uint64_t hash) const {
    if (lookups_ != nullptr) lookups_->prefetch(hash, true);
  }

 private:
  template <typename HashAt>
  void hint(size_t i, bool entries, HashAt& hashAt) const {
    uint64_t hash;
    if (hashAt(i, &hash)) lookups_->prefetch(hash, entries);
  }

  const RunWideLookups* lookups_;
};
