// The mail reader on a store that changes while it is read: Maildir messages moved to cur/
// or given new flags, others expunged, and an mbox appended to. Called in-process, so the
// changes happen at a known point of the reading (while the first message is handed over).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>

#include "mail/mail_store.h"
#include "mail/mailbox_reader.h"
#include "mail/message_reader.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

std::string Message(int n) {
  return "From: a@example.org\nSubject: m" + std::to_string(n) +
         "\nContent-Type: application/pdf; name=\"m" + std::to_string(n) +
         ".pdf\"\n\n%PDF-1.4\n";
}

// Keeps what the reader reports: the path each message was read from, the attachment names in
// reading order, and every Note line. The onFirst hook runs only once, because wheres is empty
// only before the first message is recorded.
class Recorder : public MessageVisitor {
 public:
  std::function<void()> onFirst;
  std::vector<std::string> wheres, names, notes;

  bool Message(const std::string& where, uint64_t, MailMessage* message) override {
    // The hook runs before the first message is recorded, so the store changes while that message
    // is handed over. Every later file is met in its changed state.
    if (wheres.empty() && onFirst) onFirst();
    wheres.push_back(where);
    for (const MailAttachment& a : message->attachments) names.push_back(a.name);
    // Returning true asks the reader to go on to the next message.
    return true;
  }
  void Note(const std::string& line) override { notes.push_back(line); }
};

// FindMailStore failing is only an EXPECT here, so the test carries on with an empty store. The
// ASSERT on the mailbox count that follows each call then stops it.
MailStore Find(const std::string& path) {
  MailStore store;
  std::string error;
  EXPECT_TRUE(FindMailStore(path, &store, &error)) << error;
  return store;
}

}  // namespace

// Four messages: 1 and 4 in cur with flags, 2 in new without an info part, and 3 in cur with empty
// flags.
TEST(LiveStore, MovedMaildirMessagesAreFoundAndExpungedOnesCountedAsGone) {
  GMimeSession gmime;
  TempDir dir;
  dir.write("box/cur/1.a:2,S", Message(1));
  dir.write("box/new/2.b", Message(2));
  dir.write("box/cur/3.c:2,", Message(3));
  dir.write("box/cur/4.d:2,S", Message(4));
  MailStore store = Find(dir.file("box"));
  ASSERT_EQ(store.mailboxes.size(), 1u);
  // The byte count is taken when the store is found, before any change. Four messages of equal
  // size give 4 × the size of Message(1).
  EXPECT_EQ(store.mailboxes[0].bytes, 4 * Message(1).size());

  Recorder r;
  // Three kinds of change at once. 2.b leaves new/ for cur/ with the S flag. 4.d keeps its unique
  // part but gains the R flag. 3.c is removed outright.
  r.onFirst = [&] {
    fs::rename(dir.file("box/new/2.b"), dir.file("box/cur/2.b:2,S"));       // read
    fs::rename(dir.file("box/cur/4.d:2,S"), dir.file("box/cur/4.d:2,RS"));  // replied
    fs::remove(dir.file("box/cur/3.c:2,"));                                 // expunged
  };
  MailboxReport report = ReadMailbox(store.mailboxes[0], PartReadOptions{}, &r);
  EXPECT_FALSE(report.failed);
  // Messages 1, 2 and 4 are read. The two renamed files count as moved and the removed one as
  // gone, which gives 3, 2 and 1.
  EXPECT_EQ(report.messages, 3u);
  EXPECT_EQ(report.moved, 2u);
  EXPECT_EQ(report.gone, 1u);
  EXPECT_EQ(report.unreadable, 0u);
  EXPECT_EQ(r.names, (std::vector<std::string>{"m1.pdf", "m2.pdf", "m4.pdf"}));
  // Moved messages are reported under their new paths, so the reader found each renamed file
  // rather than skipping it.
  EXPECT_EQ(r.wheres,
            (std::vector<std::string>{dir.file("box/cur/1.a:2,S"), dir.file("box/cur/2.b:2,S"),
                                      dir.file("box/cur/4.d:2,RS")}));
  // One note per changed file, in the order of the first listing (2.b, 3.c, 4.d), each naming the
  // old path and, for a move, the new one.
  EXPECT_EQ(r.notes,
            (std::vector<std::string>{
                dir.file("box/new/2.b") + ": moved to " + dir.file("box/cur/2.b:2,S") +
                    " while the mailbox was read",
                dir.file("box/cur/3.c:2,") + ": gone while the mailbox was read (expunged)",
                dir.file("box/cur/4.d:2,S") + ": moved to " + dir.file("box/cur/4.d:2,RS") +
                    " while the mailbox was read"}));
}

TEST(LiveStore, AnMboxIsReadUpToItsSizeWhenOpened) {
  GMimeSession gmime;
  TempDir dir;
  // An mbox separator line. The extra "\n" between the messages leaves a blank line before the
  // next separator.
  const std::string from = "From x Mon Jan  1 00:00:00 2024\n";
  dir.write("inbox", from + Message(1) + "\n" + from + Message(2));
  MailStore store = Find(dir.file("inbox"));
  ASSERT_EQ(store.mailboxes.size(), 1u);
  Recorder r;
  // A third message is appended while the first is being handed over, after the file has already
  // been opened.
  r.onFirst = [&] {
    FILE* f = std::fopen(dir.file("inbox").c_str(), "a");
    ASSERT_NE(f, nullptr);
    std::fputs(("\n" + from + Message(3)).c_str(), f);
    std::fclose(f);
  };
  MailboxReport report = ReadMailbox(store.mailboxes[0], PartReadOptions{}, &r);
  EXPECT_FALSE(report.failed);
  // Only m1 and m2 are read. The appended m3 lies past the size the file had when the reading
  // began.
  EXPECT_EQ(r.names, (std::vector<std::string>{"m1.pdf", "m2.pdf"}));
}

// "empty" holds only a text file. "deep" has an .eml three levels down. "mbox" has an mbox one
// level down. "maildir" has cur and new even with no messages. "linked" holds only a symbolic link
// to "deep" and counts as no mail, so the search does not pass through links. A missing path is
// false.
TEST(LiveStore, HoldsMailFindsAMailboxAnywhereBelow) {
  TempDir dir;
  dir.write("empty/notes.txt", "no mail\n");
  dir.write("deep/a/b/c.eml", Message(1));
  dir.write("mbox/x/inbox", "From x Mon Jan  1 00:00:00 2024\n" + Message(1));
  fs::create_directories(dir.file("maildir/cur"));
  fs::create_directories(dir.file("maildir/new"));
  fs::create_directories(dir.file("linked"));
  fs::create_symlink(dir.file("deep"), dir.file("linked/deep"));
  struct Case {
    const char* dir;
    bool mail;
  } cases[] = {{"empty", false},  {"deep", true},    {"mbox", true},
               {"maildir", true}, {"linked", false}, {"missing", false}};
  for (const Case& c : cases) EXPECT_EQ(HoldsMail(dir.file(c.dir)), c.mail) << c.dir;
}

TEST(LiveStore, AFolderSwappedForALinkDoesNotLeadOutOfTheStore) {
  GMimeSession gmime;
  TempDir dir;
  dir.write("store/a/cur/1", Message(1));
  fs::create_directories(dir.file("store/a/new"));
  dir.write("store/users/bob/box/cur/2", Message(2));
  fs::create_directories(dir.file("store/users/bob/box/new"));
  dir.write("secret/box/cur/3", Message(3));  // what a user would like to have read
  fs::create_directories(dir.file("secret/box/new"));
  MailStore store = Find(dir.file("store"));
  // The store is found as two mailboxes, a and users/bob/box, before anything is swapped.
  ASSERT_EQ(store.mailboxes.size(), 2u);
  Recorder first;
  // While mailbox a is read, bob is renamed away and a symbolic link to secret takes its place.
  // users/bob/box then leads outside the store.
  first.onFirst = [&] {
    fs::rename(dir.file("store/users/bob"), dir.file("store/users/old"));
    fs::create_symlink(dir.file("secret"), dir.file("store/users/bob"));
  };
  // The report of this read is not checked; it is run only for its hook.
  ReadMailbox(store.mailboxes[0], PartReadOptions{}, &first);
  Recorder second;
  MailboxReport report = ReadMailbox(store.mailboxes[1], PartReadOptions{}, &second);
  // The second mailbox's path now passes through the link. The read fails with a failure naming
  // that path, and the visitor is told nothing from secret.
  EXPECT_TRUE(report.failed);
  EXPECT_EQ(report.failure, dir.file("store/users/bob/box") +
                                ": cannot be read (a symbolic link, not followed)");
  EXPECT_TRUE(second.names.empty());
}
