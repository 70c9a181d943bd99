// What the mail reader keeps of one message: a few header texts and, for each attachment, its
// name, sizes and content digest (and its encoded body when it is to be stored).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/sha256.h"

struct MailAttachment {
  std::string name;         // UTF-8; empty when the part names no file
  uint64_t fileSize = 0;    // decoded bytes
  uint64_t storedSize = 0;  // the encoded body as it stands in the message
  Sha256Digest digest{};    // of the decoded bytes
  bool hasData = false;     // data holds the encoded body, storedSize bytes (when asked for)
  std::string data;
};

struct MailMessage {
  std::string subject, from, date;  // decoded header texts, empty when absent
  int64_t time = 0;                 // the Date header in seconds since 1970, 0 when none
  std::vector<MailAttachment> attachments;
  // What went wrong while reading; the message was read as far as it could be.
  std::vector<std::string> problems;
};
