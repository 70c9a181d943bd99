// zdx import of stores that fight back: unreadable mailboxes and folders, a FIFO, symbolic
// links out of the store, hard-linked messages, parts that are no files, and an import
// interrupted half-way and run again.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include "tests/import/import_support.h"
#include "tests/support/temp_dir.h"

// Passed to posix_spawn below so the spawned zdx gets this process's environment.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// The mbox separator line put before every message that Mbox and the interrupted-import test
// write.
const char kEnvelope[] = "From sender@example.org Mon Jan  1 00:00:00 2024\n";

// Builds message n: a multipart message with a plain text part and one base64 PDF attachment named
// r<n>.pdf, whose decoded size the tests expect to be 26 bytes; the number n makes each subject
// and attachment name distinct.
std::string Message(int n) {
  return "From: a@example.org\nSubject: message " + std::to_string(n) +
         "\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"b\"\n\n"
         "--b\nContent-Type: text/plain\n\nhello\n"
         "--b\nContent-Type: application/pdf; name=\"r" +
         std::to_string(n) +
         ".pdf\"\nContent-Transfer-Encoding: base64\n\n"
         "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVo=\n--b--\n";
}

// Concatenates count messages numbered from first, each after the envelope line and followed by a
// blank line; Mbox(10, 2) holds messages 10 and 11.
std::string Mbox(int first, int count) {
  std::string mbox;
  for (int n = first; n < first + count; ++n) mbox += kEnvelope + Message(n) + "\n";
  return mbox;
}

// Lets user nobody (the tests' unprivileged runs) read the tree and write into out.
void OpenToEveryone(const fs::path& root) {
  // The error_code overloads keep a failing permission change or an unreadable entry from
  // throwing; such failures are ignored.
  std::error_code ec;
  fs::permissions(root, fs::perms::all, ec);
  for (const auto& e : fs::recursive_directory_iterator(root, ec)) {
    // Links are skipped because fs::permissions follows them by default and would change their
    // targets instead.
    if (!e.is_symlink()) fs::permissions(e.path(), fs::perms::all, ec);
  }
}

// Every non-directory path under dir, relative to it, so a leftover file such as a .part database
// shows up in the comparison too.
std::set<std::string> Made(const std::string& dir) {
  std::set<std::string> made;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (!e.is_directory()) made.insert(fs::relative(e.path(), dir).string());
  }
  return made;
}

}  // namespace

TEST(ImportStore, UnreadableMailboxesAndFoldersAreNamedAndTheStatusSaysSo) {
  TempDir dir;
  dir.write("src/ok.mbox", Mbox(1, 1));
  dir.write("src/locked.mbox", Mbox(2, 1));
  dir.write("src/closed/inbox.mbox", Mbox(3, 1));
  dir.write("src/box/cur/1", Message(4));
  fs::create_directories(dir.file("src/box/new"));
  dir.write("src/inbox/cur/1", Message(5));
  dir.write("src/inbox/cur/2", Message(6));
  fs::create_directories(dir.file("src/inbox/new"));
  fs::create_directories(dir.file("out"));
  // The whole tree is opened first, so only the four paths locked next are unreadable to the
  // unprivileged run.
  OpenToEveryone(dir.path());
  // One of each kind: a whole mbox file, a folder holding an mbox, a Maildir's cur folder and a
  // single message file.
  const char* locked[] = {"src/locked.mbox", "src/closed", "src/box/cur", "src/inbox/cur/2"};
  for (const char* p : locked) fs::permissions(dir.file(p), fs::perms::none);
  RunSpec spec;
  spec.args = {"import", dir.file("src"), dir.file("out/server")};
  // Run as the unprivileged user, because root is not stopped by file permissions and would read
  // the locked paths.
  spec.unprivileged = true;
  RunResult r = RunZdx(spec);
  // Owner rights are restored right after the run, before any expectation can end the test.
  for (const char* p : locked) fs::permissions(dir.file(p), fs::perms::owner_all);
  // A mailbox that cannot be read fails as a whole (no database); a message file that
  // cannot be read is one message with errors in a mailbox that is imported.
  EXPECT_EQ(r.exitCode, 3) << r.err;
  // ok.mbox gives message 1, inbox gives messages 5 and 6 with 6 unreadable: 3 messages, 2
  // attachments (1 and 5), 1 with errors; the 3 unreadable source entries are closed, locked.mbox
  // and box/cur.
  EXPECT_EQ(r.out, "imported 2 mailboxes into " + dir.file("out/server") +
                       ": 3 messages, 2 attachments, 1 message with errors\n"
                       "3 files or folders of the source could not be read\n");
  EXPECT_EQ(r.err, "zdx import: " + dir.file("src/closed") +
                       ": cannot be read (Permission denied)\n"
                       "zdx import: " +
                       dir.file("src/locked.mbox") +
                       ": Permission denied; not read\n"
                       "zdx import: " +
                       dir.file("src/box/cur") +
                       ": cannot be read (Permission denied); the mailbox was not imported\n"
                       "zdx import: " +
                       dir.file("src/inbox/cur/2") + ": Permission denied\n");
  // closed, locked.mbox and box yield no database at all; only the readable mailboxes are written.
  EXPECT_EQ(Made(dir.file("out/server")), (std::set<std::string>{"inbox.zdx", "ok.mbox.zdx"}));
}

TEST(ImportStore, FifosAndLinksAreNotOpenedAndHardLinkedMailCountsOnce) {
  TempDir dir;
  // The name carries a Maildir info suffix, so the message file is not a plain number.
  dir.write("src/box/cur/1:2,S", Message(1));
  fs::create_directories(dir.file("src/box/new"));
  ASSERT_EQ(mkfifo(dir.file("src/box/new/fifo").c_str(), 0644), 0);
  dir.write("outside/secret", Message(2));
  dir.write("outside/cur/9", Message(3));
  fs::create_directories(dir.file("outside/new"));
  // peek points at a file outside the store, escape at a folder outside that is laid out like a
  // Maildir, and inside.eml at a message inside the store.
  fs::create_symlink(dir.file("outside/secret"), dir.file("src/box/cur/peek"));
  fs::create_symlink(dir.file("outside"), dir.file("src/escape"));
  fs::create_symlink(dir.file("src/box/cur/1:2,S"), dir.file("src/inside.eml"));
  dir.write("src/eml/b.eml", Message(5));
  // a.eml and box's message are the same file, which the import must read only once.
  fs::create_hard_link(dir.file("src/box/cur/1:2,S"), dir.file("src/eml/a.eml"));
  RunSpec spec;
  spec.args = {"import", dir.file("src"), dir.file("server")};
  spec.timeoutSeconds = 60;  // a FIFO opened for reading would block forever
  RunResult r = RunZdx(spec);
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // The report names the link's resolved target, so the expected path is resolved the same way.
  const std::string outside = fs::canonical(dir.file("outside")).string();
  EXPECT_EQ(r.err, "zdx import: " + dir.file("src/box/new/fifo") +
                       ": a special file (FIFO, device or socket), not opened\n"
                       "zdx import: " +
                       dir.file("src/box/cur/peek") +
                       ": a symbolic link out of the store (to " + outside +
                       "/secret), not followed\n"
                       "zdx import: " +
                       dir.file("src/escape") + ": a symbolic link out of the store (to " +
                       outside +
                       "), not followed\n"
                       "zdx import: 1 message file(s) linked into the source more than once: "
                       "read once\n");
  // Only messages 1 and 5 are counted: the FIFO, both outward links and the second path to message
  // 1 add nothing.
  EXPECT_EQ(r.out, "imported 2 mailboxes into " + dir.file("server") +
                       ": 2 messages, 2 attachments, 0 messages with errors\n");
  EXPECT_EQ(Made(dir.file("server")), (std::set<std::string>{"box.zdx", "eml.zdx"}));
  // Message 1 lands in box only, so eml holds just b.eml's attachment and the hard-linked a.eml
  // adds nothing there.
  EXPECT_EQ(ListedAttachments(dir.file("server/box.zdx")), "1\t26\tr1.pdf\n");
  EXPECT_EQ(ListedAttachments(dir.file("server/eml.zdx")), "1\t26\tr5.pdf\n");
  // Each database records its mailbox and the mailbox's bytes, the hard link's once.
  EXPECT_EQ(Query(dir.file("server/box.zdx"), "SELECT path || ' ' || bytes FROM mailbox"),
            std::vector<std::string>{"box " + std::to_string(Message(1).size())});
  EXPECT_EQ(Query(dir.file("server/eml.zdx"), "SELECT path || ' ' || bytes FROM mailbox"),
            std::vector<std::string>{"eml " + std::to_string(Message(5).size())});
  // zdx stat: the mailbox's size beside the file's.
  RunSpec stat;
  stat.args = {"stat", dir.file("server/eml.zdx")};
  RunResult s = RunZdx(stat);
  EXPECT_EQ(s.exitCode, 0) << s.err;
  EXPECT_NE(s.out.find("Size:                 0 B (the mailbox on disk; file "),
            std::string::npos)
      << s.out;
  // The mailbox line gives the size once in the readable form and once in exact bytes; for a
  // message this small both are plain bytes.
  EXPECT_NE(s.out.find("Mailbox:              eml, " + std::to_string(Message(5).size()) +
                       " B (" + std::to_string(Message(5).size()) + " bytes)\n"),
            std::string::npos)
      << s.out;
}

TEST(ImportStore, PartsThatAreNoFilesAreNoAttachmentsForEitherReading) {
  TempDir dir;
  // Each part that is no file carries what would make another part an attachment.
  dir.write("src/report.eml",
            "From: mailer-daemon@example.org\nSubject: report\nMIME-Version: 1.0\n"
            "Content-Type: multipart/report; report-type=delivery-status; boundary=\"r\"\n\n"
            "--r\nContent-Type: text/plain\n\nYour message could not be delivered.\n"
            "--r\nContent-Type: message/delivery-status; name=\"status.txt\"\n"
            "Content-Disposition: attachment; filename=\"status.txt\"\n\n"
            "Reporting-MTA: dns; example.org\n\nFinal-Recipient: rfc822; b@example.org\n"
            "Action: failed\nStatus: 5.0.0\n"
            "--r\nContent-Type: message/disposition-notification\n"
            "Content-Disposition: attachment; filename=\"mdn.txt\"\n\n"
            "Reporting-UA: example.org\nDisposition: manual-action/MDN-sent-manually; "
            "displayed\n"
            "--r\nContent-Type: message/external-body; access-type=URL;\n"
            " URL=\"http://example.org/big.iso\"\n\n"
            "Content-Type: application/octet-stream; name=\"big.iso\"\n\n"
            "--r\nContent-Type: text/rfc822-headers; name=\"headers.txt\"\n\n"
            "From: a@example.org\nSubject: the original\n"
            "--r\nContent-Type: application/pdf; name=\"real.pdf\"\n"
            "Content-Transfer-Encoding: base64\n\nJVBERi0xLjQK\n"
            "--r--\n");
  RunResult r = Import(dir.file("src"), dir.file("server"));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // Of all the parts, only the base64 PDF counts, with 9 decoded bytes; the report, notification,
  // external-body and header parts do not, even with a file name.
  EXPECT_EQ(ListedAttachments(dir.file("server/src.zdx")), "1\t9\treal.pdf\n");
  // The independent Python reading gives the same single line, so both readings leave those parts
  // out.
  EXPECT_EQ(PythonExpected("files", {dir.file("src/report.eml")}), "1\t9\treal.pdf\n");
}

TEST(ImportStore, AnInterruptedImportKeepsWhatIsCompleteAndARerunFinishesIt) {
  TempDir dir;
  dir.write("src/a.mbox", Mbox(0, 3));
  // Large enough that the import is still writing it when the signal comes.
  std::string big;
  for (int n = 0; n < 30000; ++n) big += kEnvelope + Message(n) + "\n";
  dir.write("src/b.mbox", big);
  dir.write("src/c.mbox", Mbox(10, 2));
  const std::string out = dir.file("server");

  // Standard output and error go to files so they can be read after the process is killed; the
  // process is spawned directly because the test needs its pid to send the signal.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, dir.file("stdout").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, dir.file("stderr").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::string src = dir.file("src");
  std::vector<char*> argv = {const_cast<char*>(ZDX_BIN), const_cast<char*>("import"),
                             src.data(), const_cast<char*>(out.c_str()), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, ZDX_BIN, &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Polls until b's .part database appears, which means a.mbox is finished and b is being written;
  // it gives up after 60 seconds.
  while (!fs::exists(out + "/b.mbox.zdx.part") && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(fs::exists(out + "/b.mbox.zdx.part"));
  // A short wait so that writing b is under way when the signal arrives.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(kill(pid, SIGINT), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  // 130 is 128 plus SIGINT's number 2, the usual status for a run ended by that signal.
  EXPECT_EQ(WEXITSTATUS(status), 130);
  EXPECT_EQ(dir.read("stdout"), "");
  EXPECT_NE(dir.read("stderr").find("zdx import: interrupted: the database being written, " +
                                    out + "/b.mbox.zdx, was removed"),
            std::string::npos)
      << dir.read("stderr");
  // Only a's finished database is left: b's .part file was removed and c was never started.
  EXPECT_EQ(Made(out), std::set<std::string>{"a.mbox.zdx"});

  RunResult again = Import(dir.file("src"), out);
  EXPECT_EQ(again.exitCode, 0) << again.err;
  // The rerun keeps a and imports b and c: 30000 plus 2 messages, each with one attachment.
  EXPECT_EQ(again.out, "imported 2 mailboxes into " + out +
                           ": 30002 messages, 30002 attachments, 0 messages with errors\n"
                           "kept 1 database already imported\n");
  // A fresh, uninterrupted import into another folder is what the resumed one must match.
  RunResult whole = Import(dir.file("src"), dir.file("whole"));
  ASSERT_EQ(whole.exitCode, 0) << whole.err;
  EXPECT_EQ(Made(out), Made(dir.file("whole")));
  for (const char* db : {"a.mbox.zdx", "b.mbox.zdx", "c.mbox.zdx"}) {
    SCOPED_TRACE(db);
    const std::string mine = out + "/" + db, theirs = dir.file("whole/") + db;
    EXPECT_EQ(ListedAttachments(mine), ListedAttachments(theirs));
    // Beyond the listed attachments, the mailbox row, the digests in object order and the stored
    // sizes must match, so the resumed databases equal the fresh ones in these tables.
    for (const char* sql : {"SELECT path || ' ' || bytes FROM mailbox",
                            "SELECT hex(sha256) FROM digests ORDER BY object_id",
                            "SELECT stored_size FROM objects ORDER BY object_id"}) {
      EXPECT_EQ(Query(mine, sql), Query(theirs, sql)) << sql;
    }
  }
}
