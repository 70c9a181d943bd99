// The mail-store source: reads a Maildir or Maildir++ tree, an mbox file or a folder of
// them, a folder of .eml files, or a tree mixing them, and tells the run's sinks what a
// scan of its import would tell them: each mailbox a database named by its path relative
// to the store, in the order of the import's database names, its size its bytes on disk,
// its attachments the messages' attachments (mailstore/mail_entry.h). The mailboxes are
// read on the walk's workers (scan/walk_pipeline.h) and told in walk order.
//
// Nothing is written inside the store. What could not be read is named on standard error
// and makes run.incomplete true; what moved, vanished or was passed over on purpose is
// said there too.
#pragma once

#include <string>

#include "run/run.h"

// store: the path as resolved (absolute, or relative to the current directory); shown:
// the path as the run names it. False on an early end (the store could not be read).
bool RunMailStoreWalk(Run& run, const std::string& store, const char* shown);
