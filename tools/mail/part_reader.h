// Measures one leaf MIME part: streams its encoded body through the transfer-encoding
// decoder into a SHA-256 and a byte counter, in fixed-size pieces, so that memory does not
// grow with the size of the attachment. Optionally keeps the decoded bytes, up to a limit.
#pragma once

#include <cstdint>
#include <string>

#include "tools/mail/mail_message.h"

typedef struct _GMimePart GMimePart;

struct PartReadOptions {
  bool keepData = false;
  uint64_t dataLimit = 0;  // with keepData: more decoded bytes than this is a problem
};

// Fills out->fileSize, storedSize, digest (and data). Returns false with *problem set when
// the body could not be read whole (read error, truncated base64, too large to keep);
// the sizes then stand for what was read.
bool ReadPartBody(GMimePart* part, const PartReadOptions& options, MailAttachment* out,
                  std::string* problem);
