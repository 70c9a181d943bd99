// Fuzz target: the mail reader's shortcut for plain text messages (plain_message.h)
// against the MIME parser. The input is one message; it is read from memory twice, with
// the shortcut allowed and with GMime alone, and both readings must give the same
// headers, attachments and problems.
#include <gmime/gmime.h>

#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "mail/message_reader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static GMimeSession session;
  return 0;
}

namespace {

std::string Described(const uint8_t* data, size_t size, bool gmimeOnly) {
  GMimeStream* stream =
      g_mime_stream_mem_new_with_buffer(reinterpret_cast<const char*>(data), size);
  PartReadOptions options;
  options.gmimeOnly = gmimeOnly;
  MailMessage m;
  ReadMessage(stream, options, &m);
  g_object_unref(stream);
  std::string text =
      m.subject + "|" + m.from + "|" + m.date + "|" + std::to_string(m.time) + "\n";
  for (const MailAttachment& a : m.attachments) {
    text += a.name + " " + std::to_string(a.fileSize) + " " + Sha256Hex(a.digest) + "\n";
  }
  for (const std::string& p : m.problems) text += p + "\n";
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string shortcut = Described(data, size, false);
  std::string parsed = Described(data, size, true);
  if (shortcut != parsed)
    FuzzFail("the plain-message shortcut reads differently", shortcut + parsed);
  return 0;
}
