// DatabaseFindings: what the search of one database found (attachments, attachments
// whose object could not be read, damaged notes), held until the search has completed
// and then told to the sinks in the order found. A database whose search fails is told
// as aborted with nothing of it counted, never counted half.
//
// Memory: one database's findings at a time (with workers, one for each database
// of its window), each attachment in its fixed fields plus the bytes of its name. Should
// memory for them run out, the findings are marked lost and the database is aborted as
// out of memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "estimate/run_wide_lookups.h"
#include "run/sink.h"

class DatabaseFindings final : public Sink {
 public:
  void attachment(const AttachmentFound& e) override;
  void attachmentFailed(const char* name, const char* path, uint16_t status) override;
  void noteDamaged() override;

  // True when a finding could not be kept for want of memory.
  bool lost() const { return lost_; }
  // Tells everything held to `to`, in the order found, and forgets it; the run-wide
  // lookups (null: none) are hinted ahead of each attachment's turn.
  void tell(Sink& to, const char* path, const RunWideLookups* lookups);
  void clear();
  // Gives back storage beyond a modest size (findings held for a window of databases
  // should not each keep what the largest of them needed).
  void trim();

 private:
  enum class Kind : uint8_t { Attachment, Failed, Damaged };
  struct Finding {
    Kind kind;
    uint16_t status;  // Failed
    uint64_t hash;    // Attachment
    size_t at;        // Attachment, Failed: where its bytes start in bytes_
  };
  std::vector<Finding> findings_;
  std::string bytes_;  // attachments: the entry packed (entry_codec.h)
  bool lost_ = false;
};
