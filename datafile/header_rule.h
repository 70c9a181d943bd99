// Which header record of a run is the run's header, decided over the whole run in run
// order (all files, the files of a list one after another): the first complete one
// (input, minimum size, percentage and the writer's flags) ends the search, and every
// header after it is passed over. A header before it with a field missing is a record
// with errors; one that has at least the percentage still gives the run its header
// (the last such one before the complete one stands). The analyzer applies it as it
// reads; the cluster applies it at report time to the header records it keeps.
#pragma once

#include <cstdint>

#include "run/sink.h"  // HeaderRecord

class RunHeaderRule {
 public:
  struct Turn {
    bool error;  // the record counts as one with errors
    bool tell;   // the record gives the run its header (percentage and all)
  };
  Turn take(const HeaderRecord& record);
  bool taken() const { return taken_; }

 private:
  bool taken_ = false;
};
