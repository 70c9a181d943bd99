// zdx import of real test mail (Python's and a Go mail library's test messages) laid out as
// a Maildir with a Maildir++ folder, an mbox and a directory of .eml files: the databases,
// and every message's attachment names and decoded sizes, against an independent reading
// of the same files by Python's standard email package.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "tests/import/import_support.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

void CopyAll(const std::vector<std::string>& files, const std::string& dir,
             const std::string& suffix = "") {
  fs::create_directories(dir);
  for (const std::string& f : files) {
    fs::copy_file(f, dir + "/" + fs::path(f).stem().string() +
                         (suffix.empty() ? fs::path(f).extension().string() : suffix));
  }
}

// A message whose attachment has lines quoted as ">From " by the mbox writer.
const char kQuotedFrom[] =
    "From: a@example.org\n"
    "Subject: quoted\n"
    "MIME-Version: 1.0\n"
    "Content-Type: multipart/mixed; boundary=\"q\"\n"
    "\n"
    "--q\n"
    "Content-Type: text/plain\n"
    "\n"
    "See the notes.\n"
    "--q\n"
    "Content-Type: text/plain; name=\"notes.txt\"\n"
    "Content-Disposition: attachment; filename=\"notes.txt\"\n"
    "\n"
    ">From the start, the plan was simple.\n"
    "Then:\n"
    ">From here on it was not.\n"
    "--q--\n";

const char kHeaderless[] = "this message lost its headers\nand only its body is left\n";

}  // namespace

TEST(ImportRealMail, NamesAndDecodedSizesMatchAnIndependentParse) {
  ASSERT_TRUE(fs::is_directory(kPythonMail)) << "install libpython3.11-testsuite (make deps)";
  ASSERT_TRUE(fs::is_directory(kEnmimeMail))
      << "install golang-github-jhillyerd-enmime-dev (make deps)";
  TempDir dir;
  const std::string src = dir.file("mail");
  CopyAll(UsableRealMail(FilesIn(kPythonMail, "msg_0")), src + "/alice/cur");
  CopyAll(UsableRealMail(FilesIn(kPythonMail, "msg_2")), src + "/alice/new");
  CopyAll(UsableRealMail(FilesIn(kPythonMail, "msg_1")), src + "/alice/.Sent/cur");
  fs::create_directories(src + "/alice/tmp");
  fs::create_directories(src + "/alice/.Sent/new");
  CopyAll(UsableRealMail(FilesIn(std::string(kEnmimeMail) + "/mail")), src + "/exports",
          ".eml");
  // The mbox: Python's messages 30-46, one with quoted From lines, one without headers.
  std::string mbox;
  std::vector<std::string> parts = UsableRealMail(FilesIn(kPythonMail, "msg_3"));
  for (const std::string& f : UsableRealMail(FilesIn(kPythonMail, "msg_4"))) parts.push_back(f);
  std::vector<std::string> texts;
  for (const std::string& f : parts) {
    // A message saved with its own envelope line gets the mbox's one instead.
    std::string text = ReadFile(f);
    if (text.rfind("From ", 0) == 0) text.erase(0, text.find('\n') + 1);
    texts.push_back(text);
  }
  texts.insert(texts.begin() + 3, kQuotedFrom);
  texts.insert(texts.begin() + 5, kHeaderless);
  uint64_t headerlessOffset = 0;
  for (size_t i = 0; i < texts.size(); ++i) {
    if (i == 5) headerlessOffset = mbox.size();
    mbox += "From sender@example.org Mon Jan  1 00:00:00 2024\n" + texts[i] + "\n";
  }
  dir.write("mail/archive/2019.mbox", mbox);
  dir.write("mail/archive/README", "not a mailbox\n");

  std::vector<std::string> alice = FilesIn(src + "/alice/cur");
  for (const std::string& f : FilesIn(src + "/alice/new")) alice.push_back(f);
  std::vector<std::string> sent = FilesIn(src + "/alice/.Sent/cur");
  std::vector<std::string> exports = FilesIn(src + "/exports");
  RunResult r = Import(src, dir.file("server"));
  // Messages that cannot be read whole (the headerless one, and a few of Python's odd
  // ones) are imported as far as they can be, each named on one line; the status says so.
  EXPECT_EQ(r.exitCode, 3) << r.err;
  size_t at =
      r.err.find("2019.mbox, message at byte " + std::to_string(headerlessOffset) + ": ");
  ASSERT_NE(at, std::string::npos) << r.err;
  EXPECT_NE(r.err.substr(at, r.err.find('\n', at) - at).find("the message has no headers"),
            std::string::npos);
  size_t reported = std::count(r.err.begin(), r.err.end(), '\n');
  EXPECT_EQ(r.out,
            "imported 4 mailboxes into " + dir.file("server") + ": " +
                std::to_string(alice.size() + sent.size() + texts.size() + exports.size()) +
                " messages, 29 attachments, " + std::to_string(reported) +
                " messages with errors\n");

  std::set<std::string> made;
  for (const auto& e : fs::recursive_directory_iterator(dir.file("server"))) {
    if (e.is_regular_file()) made.insert(fs::relative(e.path(), dir.file("server")).string());
  }
  EXPECT_EQ(made, (std::set<std::string>{"alice.zdx", "alice/.Sent.zdx",
                                         "archive/2019.mbox.zdx", "exports.zdx"}));

  struct Case {
    const char* database;
    std::string mode;
    std::vector<std::string> files;
  };
  const Case cases[] = {
      {"alice.zdx", "files", alice},
      {"alice/.Sent.zdx", "files", sent},
      {"archive/2019.mbox.zdx", "mbox", {src + "/archive/2019.mbox"}},
      {"exports.zdx", "files", exports},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.database);
    std::string expected = PythonExpected(c.mode, c.files);
    EXPECT_NE(expected, "");
    EXPECT_EQ(ListedAttachments(dir.file("server") + "/" + c.database), expected);
  }
  // The quoted lines count as they stand in the message.
  EXPECT_NE(ListedAttachments(dir.file("server/archive/2019.mbox.zdx"))
                .find("4\t" +
                      std::to_string(std::string(kQuotedFrom).size() -
                                     std::string(kQuotedFrom).find(">From the") -
                                     std::string("\n--q--\n").size()) +
                      "\tnotes.txt\n"),
            std::string::npos);
}
