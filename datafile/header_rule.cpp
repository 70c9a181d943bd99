// RunHeaderRule: the first complete header of a run is its header.
#include "datafile/header_rule.h"

RunHeaderRule::Turn RunHeaderRule::take(const HeaderRecord& record) {
  if (taken_) return Turn{false, false};
  constexpr uint8_t kWithPercent = 3;
  constexpr uint8_t kComplete = 4;
  taken_ = record.fields >= kComplete;
  return Turn{record.fields < kComplete, record.fields >= kWithPercent};
}
