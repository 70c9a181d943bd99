// A shortcut past the MIME parser for the commonest message: one whose top-level type
// rules out attachments (no Content-Type, or text/plain without a name, and no
// Content-Disposition), with plain headers. Such a message is read from its header block
// alone: Subject, From and Date as GMime would give them, and no attachment. Anything this
// reader is not sure to read exactly as GMime does (folded or encoded Subject, From or
// Date, 8-bit or control bytes in the headers, an address or a date of an unusual form, a
// duplicated header, no blank line after the headers) is left to GMime.
//
// Contract: reads only [data, data + size); no allocation beyond the texts it returns.
#pragma once

#include <cstddef>

#include "mail/mail_message.h"

// True with *out filled when the message was read this way; false (out untouched) when it
// must go through the MIME parser.
bool ReadPlainMessage(const char* data, size_t size, MailMessage* out);
