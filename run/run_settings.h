// RunSettings: what the command line asked for, parsed once and read-only afterwards.
#pragma once

#include <cstdint>

#include "estimate/catalogue.h"

constexpr uint16_t FLAG_VERBOSE = 0x0002;
constexpr uint16_t FLAG_NO_HISTOGRAM = 0x0004;
constexpr uint16_t FLAG_SAMPLE = 0x0008;
constexpr uint16_t FLAG_INDIRECT = 0x0010;

struct RunSettings {
  uint16_t flags = 0;    // FLAG_... bits
  uint16_t percent = 0;  // 0 without -p, else 1..100
  // VELKEST_MATCH=content: duplicates are the same bytes (SHA-256), whatever their names.
  bool matchContent = false;
  // VELKEST_MATCH was given (name or content). Unset, the rule follows what is read: a
  // data file whose header says content, a mail store, a database imported from a
  // mailbox match by content; anything else by name.
  bool matchGiven = false;
  // VELKEST_THREADS: worker threads for the scan and the merge (1: the single-threaded
  // path). The figures, the report and the data file do not depend on it.
  uint32_t threads = 1;
};

// The listing mode the report's catalogue walks are given: every entry with -v, none
// without.
inline uint32_t listingMode(uint16_t flags) {
  return (flags & FLAG_VERBOSE) ? CATALOGUE_WALK_ALL : CATALOGUE_WALK_NONE;
}
