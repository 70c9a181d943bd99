// MailboxFindings: what reading a mailbox, or a piece of one, found: its attachments, the
// lines to say about its messages, and the reader's report, held from the worker that read
// them until they are told in walk order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mail/mail_store.h"
#include "mail/mailbox_reader.h"
#include "mailstore/mail_tally.h"
#include "scan/database_findings.h"
#include "scan/walk_job.h"

struct MailboxFindings {
  DatabaseFindings found;
  std::vector<std::string> lines;  // standard error lines, in the order met
  uint64_t damaged = 0;            // messages read only in part
  MailboxReport report;

  // Reads the whole mailbox, or with `piece` the messages [begin, end) of it (see
  // ReadMailboxRange; listing: the listing its cuts were taken from, or null).
  void read(const Mailbox& mailbox, WalkTurn& turn, bool piece = false, uint64_t begin = 0,
            uint64_t end = 0, const MessageFiles* listing = nullptr);
  // Tells the attachments to the sinks and says the lines; adds the report to the tally.
  // False when the reading failed or its findings were lost for want of memory: nothing
  // was told then (the caller says what became of the mailbox).
  bool tell(Run& run, const char* name, MailTally& tally);
};
