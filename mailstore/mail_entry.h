// How an attachment of a message becomes the estimator's AttachmentEntry, the same way
// whether velkest reads the mail store itself or a database zdx import wrote from it: the
// file size is the decoded size, the stored size the bytes the encoded body takes in the
// message as it sits in the mailbox, no compression, and the SHA-256 of the decoded bytes
// as its content digest.
#pragma once

#include <string>

#include "estimate/attachment_entry.h"
#include "mail/mail_message.h"

// False with *problem when the attachment cannot be recorded (a size beyond 32 bits, as
// an imported database could not hold it either); *entry is then unspecified.
bool MailAttachmentEntry(const MailAttachment& attachment, AttachmentEntry* entry,
                         std::string* problem);
