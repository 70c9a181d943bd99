// zdx import under read errors: the reads of one mbox of a source fail (EIO) once a
// given number of its bytes was read, for offsets all through the file. The import must
// go on: the failing mailbox's problem is reported with its path, the messages before
// the failure are imported, the other mailbox is imported whole, and the failure is
// counted, so `zdx import` exits with its status for messages with errors (3), never 0.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "mail/message_reader.h"
#include "tests/faults/read_hook.h"
#include "tests/support/temp_dir.h"
#include "tools/import/mail_importer.h"

namespace fs = std::filesystem;

namespace {

struct Problems final : ImportObserver {
  void Problem(const std::string& line) override { lines.push_back(line); }
  std::vector<std::string> lines;
};

std::string message(int n) {
  std::string body(600, static_cast<char>('a' + n % 26));
  return "From sender@example.org Mon Jan  1 00:00:0" + std::to_string(n % 10) +
         " 2024\n"
         "From: sender@example.org\nSubject: message " +
         std::to_string(n) +
         "\nDate: Mon, 1 Jan 2024 00:00:00 +0000\nMIME-Version: 1.0\n"
         "Content-Type: multipart/mixed; boundary=\"b\"\n\n--b\nContent-Type: text/plain\n\n"
         "hello\n--b\nContent-Type: application/octet-stream; name=\"f" +
         std::to_string(n) + ".bin\"\nContent-Disposition: attachment; filename=\"f" +
         std::to_string(n) + ".bin\"\n\n" + body + "\n--b--\n\n";
}

TEST(ImportReadFaults, AMailboxWhoseReadFailsIsReportedAndTheImportGoesOn) {
  if (!ReadHookAvailable()) GTEST_SKIP() << "the sanitizer's interceptors are in place";
  // GMime stays up across the imports (it cannot be brought up again once shut down).
  GMimeSession gmime;
  TempDir source;
  std::string inbox, other;
  for (int n = 0; n < 4; ++n) inbox += message(n);
  for (int n = 4; n < 6; ++n) other += message(n);
  source.write("inbox.mbox", inbox);
  source.write("other.mbox", other);
  const std::string failing = fs::canonical(source.file("inbox.mbox")).string();

  ImportCounts clean;
  {
    TempDir data;
    std::string error;
    ASSERT_TRUE(
        ImportMail(source.path().string(), data.file("out"), {}, nullptr, &clean, &error))
        << error;
    ASSERT_EQ(clean.messages, 6u);
    ASSERT_EQ(clean.attachments, 6u);
    ASSERT_EQ(clean.failedMessages, 0u);
  }

  uint64_t tried = 0;
  for (uint64_t failAfter = 0; failAfter < inbox.size(); failAfter += 97) {
    SCOPED_TRACE("reads of inbox.mbox fail after byte " + std::to_string(failAfter));
    TempDir data;
    ReadFaultPlan plan;
    plan.path = failing;
    plan.failAfter = failAfter;
    Problems problems;
    ImportCounts counts;
    std::string error;
    ReadHookArm(&plan);
    bool ok =
        ImportMail(source.path().string(), data.file("out"), {}, &problems, &counts, &error);
    ReadHookArm(nullptr);
    ++tried;
    ASSERT_TRUE(ok) << error;
    ASSERT_GT(plan.failed, 0u);
    EXPECT_GT(counts.failedMessages + counts.unreadable, 0u);
    bool named = false;
    for (const std::string& line : problems.lines) {
      if (line.find("inbox.mbox") != std::string::npos) named = true;
    }
    EXPECT_TRUE(named) << ::testing::PrintToString(problems.lines);
    // The other mailbox whole; of the failing one, at most what it holds.
    EXPECT_GE(counts.attachments, 2u);
    EXPECT_LE(counts.attachments, clean.attachments);
    // A file whose first bytes cannot be read is not known to be an mbox: it is named
    // and counted, and no database is made of it.
    EXPECT_EQ(counts.mailboxes, failAfter < 5 ? 1u : 2u);
    if (HasFailure()) break;
  }
  std::printf("import: %llu read-error offsets tried over a %zu-byte mbox\n",
              static_cast<unsigned long long>(tried), inbox.size());
}

}  // namespace
