// MailboxJob: one mailbox of a mail store in the walk (scan/walk_job.h), as a database is
// one: opened (or failed), drawn for (-p), read message by message on a worker, and told
// in its place as a database named by the mailbox's path relative to the store, whose
// size is its bytes on disk and whose attachments are the messages' attachments.
//
// Messages that could not be read whole, or at all, are named on standard error when the
// mailbox is told, in walk order; the mailbox keeps its row. A mailbox that cannot be
// opened is told as a database that failed to open.
#pragma once

#include <string>
#include <vector>

#include "mail/mail_store.h"
#include "mail/mailbox_reader.h"
#include "mailstore/mail_tally.h"
#include "scan/database_findings.h"
#include "scan/walk_job.h"

class MailboxJob final : public WalkJob {
 public:
  // tally: added to when the job is told (on the delivering thread).
  MailboxJob(const Mailbox& mailbox, MailTally& tally) : mailbox_(mailbox), tally_(tally) {}

  void run(WalkTurn& turn) override;
  void tell(Run& run) override;

 private:
  class Visitor;
  enum class State : uint8_t { Dropped, Failed, Read };

  Mailbox mailbox_;
  MailTally& tally_;
  State state_ = State::Dropped;
  std::string failure_;  // Failed, or a read that failed after the draw: "PATH: why"
  bool examined_ = false;
  MailboxReport report_;
  DatabaseFindings found_;
  std::vector<std::string> lines_;  // standard error lines, in the order met
  uint64_t damaged_ = 0;            // messages with problems
};
