// Fuzz target: zdx import's mail reading, called as a library (mailbox discovery, mbox
// splitting, the MIME walk, digests and the database writer), on arbitrary bytes.
//
// Input: one mode byte, then the bytes. Mode bit 1: the bytes follow a "From " line and
// form an mbox file; otherwise they are one .eml file in a directory. Bit 2: --with-data.
// Whatever the bytes, the import must end (with or without problems) and leave a database
// that opens.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "tools/mail/mail_importer.h"
#include "tools/mail/message_reader.h"

// GMime stays initialised for the whole run: each import then only counts up and down,
// instead of setting up and tearing down GMime's tables once per input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static GMimeSession session;
  return 0;
}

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
  ImportOptions options;
  options.withData = (mode & 2) != 0;
  ImportCounts counts;
  std::string error;
  if (!ImportMail(source, dir + "/out", options, nullptr, &counts, &error)) {
    FuzzFail("the import failed", error);
  }
  if (counts.mailboxes != 1 || counts.messages == 0 || (!mbox && counts.messages != 1)) {
    FuzzFail("unexpected counts", std::to_string(counts.mailboxes) + " mailboxes, " +
                                      std::to_string(counts.messages) + " messages");
  }
  return 0;
}
