// What a read of a mail store met besides attachments, added up over its mailboxes on the
// thread that tells them, and said on standard error once the walk is done: what could
// not be read (the figures lack it), what moved or vanished while it was read, what was
// passed over on purpose.
#pragma once

#include <cstdint>

#include "run/run.h"

struct MailTally {
  uint64_t mailboxes = 0;            // mailboxes told
  uint64_t unreadableMailboxes = 0;  // mailboxes that could not be read at all
  uint64_t unreadableMessages = 0;   // message files of readable mailboxes
  uint64_t damagedMessages = 0;      // messages read only as far as they could be
  uint64_t unreadablePaths = 0;      // files and folders of the store the search could not read
  uint64_t moved = 0;                // messages read under a new name
  uint64_t gone = 0;                 // messages that vanished before they were read
  uint64_t hardLinks = 0;            // message files met again through another hard link
  uint64_t passedOver = 0;           // links and special files

  // Whether the figures lack mail that is in the store: a mailbox, a message file or a
  // folder that could not be read at all. A message read only in part (a malformed header,
  // a truncated body) is named, but every real store holds a few: it does not count here.
  bool incomplete() const {
    return unreadableMailboxes + unreadableMessages + unreadablePaths != 0;
  }
};

// Says on standard error what the tally holds beyond attachments (hardLinks: message files
// the store's search met again through another hard link).
void SayMailTally(Run& run, const MailTally& tally, uint64_t hardLinks);
