// ListedMailboxes: the mailboxes an -i list may name beside databases, one per line (an
// mbox file, a Maildir or a folder of .eml files). Each becomes a mailbox job of the list's
// walk, named as listed; a line naming a tree of several mailboxes is left to the database
// walk, which refuses a directory as it always has.
#pragma once

#include <memory>
#include <string>

#include "mail/message_reader.h"
#include "mailstore/mail_tally.h"
#include "run/run.h"
#include "scan/walk_job.h"

class ListedMailboxes {
 public:
  // dataDirectory: where relative paths of the list lie.
  explicit ListedMailboxes(std::string dataDirectory)
      : dataDirectory_(std::move(dataDirectory)) {}

  // The job of a listed path that is one mailbox, or null. Safe on the list's reading
  // thread: it touches nothing the delivering thread does.
  std::unique_ptr<WalkJob> make(const char* path);
  // After the walk: says what the mailboxes met and marks the run incomplete when mail
  // could not be read.
  void finish(Run& run);

 private:
  // Started with the first mailbox of the list: a list of databases never needs it.
  std::unique_ptr<GMimeSession> gmime_;
  std::string dataDirectory_;
  MailTally tally_;  // added to as the jobs are told
};
