// MailboxJob: one mailbox of a mail store in the walk (scan/walk_job.h), as a database is
// one: opened (or failed), drawn for (-p), read message by message on a worker, and told
// in its place as a database named by the mailbox's path relative to the store, whose
// size is its bytes on disk and whose attachments are the messages' attachments.
//
// A large mailbox is split: an mbox at separator lines, a Maildir or .eml folder in its
// listing; the pieces (MailboxPieceJob) are read on any worker and told in order between
// the mailbox's beginning and its end, so the figures are the same for any number of
// threads.
//
// Messages that could not be read whole, or at all, are named on standard error when the
// mailbox is told, in walk order; the mailbox keeps its row. A mailbox that cannot be
// opened is told as a database that failed to open.
#pragma once

#include <memory>
#include <string>

#include "mail/mail_store.h"
#include "mail/mailbox_reader.h"
#include "mailstore/mail_tally.h"
#include "mailstore/mailbox_findings.h"
#include "scan/walk_job.h"

class MailboxJob final : public WalkJob {
 public:
  // tally: added to when the job is told (on the delivering thread).
  MailboxJob(const Mailbox& mailbox, MailTally& tally) : mailbox_(mailbox), tally_(tally) {}

  void run(WalkTurn& turn) override;
  void tell(Run& run) override;
  void tellEnd(Run& run) override;

 private:
  enum class State : uint8_t { Dropped, Failed, Read };
  // Splits the mailbox into pieces when it is large; false when it is read whole.
  bool split(WalkTurn& turn);

  Mailbox mailbox_;
  MailTally& tally_;
  State state_ = State::Dropped;
  std::string failure_;  // Failed: "PATH: why"
  bool examined_ = false;
  bool split_ = false;  // read in pieces, told by them; ended by tellEnd
  MailboxFindings findings_;
};

// One piece of a split mailbox.
class MailboxPieceJob final : public WalkJob {
 public:
  MailboxPieceJob(const Mailbox& mailbox, uint64_t begin, uint64_t end,
                  std::shared_ptr<const MessageFiles> listing, MailTally& tally)
      : mailbox_(mailbox),
        begin_(begin),
        end_(end),
        listing_(std::move(listing)),
        tally_(tally) {}

  void run(WalkTurn& turn) override {
    findings_.read(mailbox_, turn, true, begin_, end_, listing_.get());
  }
  void tell(Run& run) override;

 private:
  Mailbox mailbox_;
  uint64_t begin_, end_;
  std::shared_ptr<const MessageFiles> listing_;
  MailTally& tally_;
  MailboxFindings findings_;
};
