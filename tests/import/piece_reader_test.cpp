// zdx import's reading of one mailbox on several threads (tools/import/piece_reader.h):
// the visitor is told what one ReadMailbox tells it, in the same order, for mboxes and
// Maildirs cut into many small pieces, and a visitor that stops is told nothing after; and
// the databases zdx import writes are the same for any number of threads.
#include "tools/import/piece_reader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "mail/mail_store.h"
#include "mail/message_reader.h"
#include "tests/import/import_support.h"
#include "tests/support/temp_dir.h"
#include "tools/import/mail_importer.h"

namespace {

// Turns every call into text: for each message its path, byte count and subject, then each
// attachment's name, size and SHA-256, and any problems. Two readings can then be compared as one
// string.
class Recorder : public MessageVisitor {
 public:
  // The default UINT64_MAX never stops the reading in practice.
  explicit Recorder(uint64_t stopAfter = UINT64_MAX) : stopAfter_(stopAfter) {}
  bool Message(const std::string& where, uint64_t bytes, MailMessage* m) override {
    text += where + " " + std::to_string(bytes) + " " + m->subject + "\n";
    for (const MailAttachment& a : m->attachments) {
      text +=
          "  " + a.name + " " + std::to_string(a.fileSize) + " " + Sha256Hex(a.digest) + "\n";
    }
    for (const std::string& p : m->problems) text += "  problem " + p + "\n";
    // With stopAfter 7, the seventh call raises seen_ to 7 and returns false, so seven messages
    // are recorded and the reader is asked to stop.
    return ++seen_ < stopAfter_;
  }
  // An unreadable message is recorded, and the reading goes on.
  bool Unreadable(const std::string& where, const std::string& why) override {
    text += "unreadable " + where + " " + why + "\n";
    return true;
  }
  void Note(const std::string& line) override { text += "note " + line + "\n"; }
  std::string text;

 private:
  uint64_t stopAfter_;
  uint64_t seen_ = 0;
};

// Odd i gives a message with only a text part. Even i adds a base64 part "f<i>.bin" with a line of
// 76 × (i % 5) 'A's before a final line. For example, i = 2 gives 152 'A's, while i = 0 and i = 10
// give an empty line. Message sizes therefore vary.
std::string Message(int i) {
  std::string attachment = i % 2 ? ""
                                 : "--b\nContent-Type: application/octet-stream; name=\"f" +
                                       std::to_string(i) +
                                       ".bin\"\nContent-Transfer-Encoding: base64\n\n" +
                                       std::string(76 * (i % 5), 'A') + "\nQUJD\n";
  return "Subject: message " + std::to_string(i) +
         "\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n--b\n\ntext\n" +
         attachment + "--b--\n";
}

TEST(ImportPieces, ThreadsTellWhatOneReadingTells) {
  GMimeSession gmime;
  TempDir dir;
  std::string box;
  for (int i = 0; i < 60; ++i) {
    box += "From a@b Mon Jan  1 00:00:00 2024\n" + Message(i) + "\n";
    // The same 60 messages are written both as an mbox and as Maildir files in cur/ with the S
    // flag.
    dir.write("md/cur/" + std::to_string(1000 + i) + ".x:2,S", Message(i));
  }
  dir.write("box", box);
  dir.write("md/new/.keep", "");
  // 500-byte mbox pieces and pieces of as little as one file split each mailbox into many pieces.
  // The threads then have many boundaries to get the order right across.
  PieceSizes small;
  small.mboxBytes = 500;
  small.fewestFiles = 1;
  for (const char* name : {"box", "md"}) {
    Mailbox mailbox = OnlyMailbox(dir.file(name));
    Recorder whole;
    MailboxReport one = ReadMailbox(mailbox, PartReadOptions(), &whole);
    ASSERT_EQ(one.messages, 60u) << name;
    // Every thread count, including 1, must give the exact text and counts of one plain
    // ReadMailbox.
    for (unsigned threads : {1u, 2u, 3u, 8u}) {
      Recorder pieces;
      MailboxReport many =
          ReadMailboxOnThreads(mailbox, PartReadOptions(), threads, &pieces, small);
      EXPECT_EQ(pieces.text, whole.text) << name << " on " << threads << " threads";
      EXPECT_EQ(many.messages, one.messages);
      EXPECT_EQ(many.bytesRead, one.bytesRead);
      EXPECT_FALSE(many.stopped || many.failed);
    }
    // A visitor that stops after 7 messages is told the first 7, and the reading stops.
    Recorder first(7), stopped(7);
    ReadMailbox(mailbox, PartReadOptions(), &first);
    EXPECT_TRUE(ReadMailboxOnThreads(mailbox, PartReadOptions(), 3, &stopped, small).stopped);
    EXPECT_EQ(stopped.text, first.text) << name;
  }
}

TEST(ImportPieces, AMailboxThatCannotBeReadFailsAsWhole) {
  GMimeSession gmime;
  TempDir dir;
  dir.write("md/cur/1.x", Message(1));
  dir.write("md/new/2.x", Message(2));
  Mailbox mailbox = OnlyMailbox(dir.file("md"));
  // cur/ is removed after the mailbox was found. The reading fails as a whole, with a failure
  // naming cur, and tells the visitor nothing, not even the message still in new/.
  std::filesystem::remove_all(dir.file("md/cur"));
  Recorder r;
  MailboxReport report = ReadMailboxOnThreads(mailbox, PartReadOptions(), 4, &r);
  EXPECT_TRUE(report.failed);
  EXPECT_NE(report.failure.find("cur"), std::string::npos) << report.failure;
  EXPECT_EQ(r.text, "");
}

}  // namespace

namespace {

// The whole database, byte for byte, of an import of source on threads.
std::string ImportedOn(const std::string& source, const std::string& out, unsigned threads) {
  // Only the thread count differs between the imports compared.
  ImportOptions options;
  options.threads = threads;
  ImportCounts counts;
  std::string error;
  EXPECT_TRUE(ImportMail(source, out, options, nullptr, &counts, &error)) << error;
  // The database is named after the source folder md.
  std::ifstream in(out + "/md.zdx", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// 700 messages give the import enough files to split among threads.
TEST(ImportPieces, DatabasesAreTheSameForAnyNumberOfThreads) {
  TempDir dir;
  for (int i = 0; i < 700; ++i)
    dir.write("md/cur/" + std::to_string(1000 + i) + ".x:2,S", Message(i));
  dir.write("md/new/.keep", "");
  std::string one = ImportedOn(dir.file("md"), dir.file("one"), 1);
  // A minimum size guards against two empty or missing databases comparing equal.
  ASSERT_GT(one.size(), 10000u);
  // EXPECT_TRUE on == avoids printing two large binary strings when they differ.
  EXPECT_TRUE(one == ImportedOn(dir.file("md"), dir.file("three"), 3));
}

}  // namespace
