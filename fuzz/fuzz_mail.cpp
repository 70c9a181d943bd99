// Fuzz target: the mail reader, called as a library (store discovery, mbox splitting, the
// MIME walk, digests), on arbitrary bytes.
//
// Input: one mode byte, then the bytes. Mode bit 1: the bytes follow a "From " line and
// form an mbox file; otherwise they are one .eml file in a directory. Bit 2: the encoded
// bodies are kept. Whatever the bytes, the reading must end, find the one mailbox, and
// report sizes that hold together (a kept body is exactly its stored size).
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "mail/mail_store.h"
#include "mail/mailbox_reader.h"
#include "mail/message_reader.h"

// GMime stays initialised for the whole run: each input then only counts up and down,
// instead of setting up and tearing down GMime's tables once per input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static GMimeSession session;
  return 0;
}

namespace {

class Checker : public MessageVisitor {
 public:
  bool Message(const std::string&, uint64_t, MailMessage* message) override {
    for (const MailAttachment& a : message->attachments) {
      if (a.hasData && a.data.size() != a.storedSize) {
        FuzzFail("a kept body is not its stored size", a.name);
      }
    }
    return true;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& dir = FuzzWorkDir();
  if (size == 0) return 0;
  const uint8_t mode = data[0];
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  FuzzClearDirectory(dir, {});
  const std::string source = dir + "/src";
  std::filesystem::create_directory(source);
  bool mbox = (mode & 1) != 0;
  if (mbox) {
    FuzzWriteFile(source + "/box",
                  "From fuzz@example.org Mon Jan  1 00:00:00 2024\n" + std::string(bytes));
  } else {
    FuzzWriteFile(source + "/m.eml", bytes);
  }
  MailStore store;
  std::string error;
  if (!FindMailStore(source, &store, &error) || store.mailboxes.size() != 1) {
    FuzzFail("the store was not found", error);
  }
  if (store.mailboxes[0].bytes != size - 1 + (mbox ? 47 : 0)) {
    FuzzFail("the mailbox's bytes are not its file's",
             std::to_string(store.mailboxes[0].bytes));
  }
  PartReadOptions options;
  options.keepData = (mode & 2) != 0;
  options.dataLimit = 1 << 20;
  Checker checker;
  MailboxReport report = ReadMailbox(store.mailboxes[0], options, &checker);
  if (report.failed || report.messages == 0 || (!mbox && report.messages != 1)) {
    FuzzFail("unexpected report",
             report.failure + ", " + std::to_string(report.messages) + " messages");
  }
  return 0;
}
