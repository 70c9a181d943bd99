// What a read of mail met besides attachments, said on standard error.
#include "mailstore/mail_tally.h"

// Says on standard error, through run.diagnostics, up to four lines about a finished read of mail:
// hard links counted once, messages that moved or vanished, messages read in part, and mail that
// could not be read. Each line is said only when its counts are nonzero, in that fixed order.
void SayMailTally(Run& run, const MailTally& tally, uint64_t hardLinks) {
  Diagnostics& d = run.diagnostics;
  // The hard-link count comes from the caller's argument; tally.hardLinks is not read here.
  if (hardLinks != 0) {
    d.sayf(
        "velkest: %llu message files are hard links of files met earlier in the store: "
        "their bytes and attachments were counted once, where first met",
        static_cast<unsigned long long>(hardLinks));
  }
  // One line covers both counts: with 3 moved and 0 gone it is still said, naming 0 vanished.
  if (tally.moved + tally.gone != 0) {
    d.sayf(
        "velkest: the store changed while it was read: %llu messages moved and were read "
        "under their new names, %llu vanished (not errors)",
        static_cast<unsigned long long>(tally.moved),
        static_cast<unsigned long long>(tally.gone));
  }
  if (tally.damagedMessages != 0) {
    d.sayf(
        "velkest: %llu messages could be read only in part (each named above): their "
        "attachments count as far as they could be read",
        static_cast<unsigned long long>(tally.damagedMessages));
  }
  // The same test as tally.incomplete(); tally.passedOver is never said by this function.
  if (tally.incomplete()) {
    d.sayf(
        "velkest: the figures lack mail that could not be read: %llu mailboxes, %llu "
        "message files, %llu other files or folders (each named above)",
        static_cast<unsigned long long>(tally.unreadableMailboxes),
        static_cast<unsigned long long>(tally.unreadableMessages),
        static_cast<unsigned long long>(tally.unreadablePaths));
  }
}
