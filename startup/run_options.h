// RunOptions: the run's option bits, sampling percentage, current paths and open
// runtime handles. One instance per run, owned by the driver, passed by reference to
// the walks, the scan, the analyzer and the reports.
#pragma once

#include <cstdint>

#include "runtime/rt.h"

constexpr uint16_t FLAG_VERBOSE = 0x0002;
constexpr uint16_t FLAG_NO_HISTOGRAM = 0x0004;
constexpr uint16_t FLAG_SAMPLE = 0x0008;
constexpr uint16_t FLAG_INDIRECT = 0x0010;

struct RunOptions {
  char currentName[257];   // database or server named by the analyzer's records
  char databasePath[257];  // the input path, later each database being opened
  uint32_t minimumSize;    // 0 in every scanning run; carried by HEADR
  uint16_t flags;          // FLAG_... bits
  uint16_t percent;        // 0 without -p, else 1..100
  RtHandle directoryHandle;
  RtHandle databaseHandle;
};

// The listing mode every catalogue walk is given: 3 lists the entries (-v), 2 does not.
inline uint32_t listingMode(const RunOptions& options) {
  return (options.flags & FLAG_VERBOSE) ? 3 : 2;
}

// Clears every field (texts empty, numbers 0).
void resetRunOptions(RunOptions& options);
