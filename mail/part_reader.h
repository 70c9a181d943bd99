// Measures one leaf MIME part: streams its encoded body through the transfer-encoding
// decoder into a SHA-256 and a byte counter, in fixed-size pieces, so that memory does not
// grow with the size of the attachment. Optionally keeps the body as it sits in the
// message (encoded), up to a limit: its length is then the stored size either way.
#pragma once

#include <cstdint>
#include <string>

#include "mail/mail_message.h"

typedef struct _GMimePart GMimePart;

struct PartReadOptions {
  bool keepData = false;   // keep the encoded body in MailAttachment::data
  uint64_t dataLimit = 0;  // with keepData: a longer body is not kept (a problem)
  // Parse every message with GMime and decode every body with its decoders, never the
  // faster paths (plain_message.h, clean_base64.h): the reference they are compared with.
  bool gmimeOnly = false;
};

// Fills out->fileSize, storedSize, digest (and data, hasData). Returns false with *problem
// set when the body could not be read whole (read error, truncated base64) or is too
// large to keep (then hasData is false); the sizes and the digest then stand for what was
// read and decoded, and what was kept stays kept.
bool ReadPartBody(GMimePart* part, const PartReadOptions& options, MailAttachment* out,
                  std::string* problem);
