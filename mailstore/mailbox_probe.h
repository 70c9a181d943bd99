// Whether a mailbox of a store can be read at all, asked before the -p draw: a mailbox
// that cannot be opened takes no part in the draw, as a database that does not open takes
// none, so a sample of the store is the sample of its import.
#pragma once

#include <string>

#include "mail/mail_store.h"

// Opens what reading the mailbox opens first (the mbox file; the .eml directory; a
// Maildir with its new/ and cur/), the way the reader opens it, and closes it again.
// False with *why ("PATH: reason") when one cannot be opened.
bool MailboxOpens(const Mailbox& mailbox, std::string* why);
