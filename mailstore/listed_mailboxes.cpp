// The mailboxes of an -i list.
#include "mailstore/listed_mailboxes.h"

#include <sys/stat.h>

#include "mail/mail_store.h"
#include "mailstore/input_choice.h"
#include "mailstore/mailbox_job.h"

std::unique_ptr<WalkJob> ListedMailboxes::make(const char* path) {
  std::string resolved = path;
  if (!resolved.empty() && resolved[0] != '/' && !dataDirectory_.empty())
    resolved = dataDirectory_ + "/" + resolved;
  struct stat st;
  if (resolved.empty() || ::stat(resolved.c_str(), &st) != 0) return nullptr;
  if (S_ISREG(st.st_mode)) {
    if (!ChoosePathSource(resolved, "").mailStore) return nullptr;
  } else if (!S_ISDIR(st.st_mode) || HoldsZdxDatabases(resolved)) {
    return nullptr;
  }
  MailStore store;
  std::string error;
  if (!FindMailStore(resolved, &store, &error) || store.mailboxes.empty()) return nullptr;
  // The line's mailbox itself: a Maildir's own folders (Maildir++ .Sent and the like) are
  // mailboxes of their own, each on a line of its own; a folder that only holds mailboxes
  // is a tree.
  const Mailbox* itself = nullptr;
  for (const Mailbox& m : store.mailboxes) {
    if (S_ISREG(st.st_mode) || m.relative.empty()) itself = &m;
  }
  if (itself == nullptr || (S_ISREG(st.st_mode) && store.mailboxes.size() != 1)) return nullptr;
  Mailbox mailbox = *itself;
  mailbox.name = path;
  if (!gmime_) gmime_ = std::make_unique<GMimeSession>();
  return std::make_unique<MailboxJob>(mailbox, tally_);
}

void ListedMailboxes::finish(Run& run) {
  SayMailTally(run, tally_, 0);
  if (tally_.incomplete()) run.incomplete = true;
}
