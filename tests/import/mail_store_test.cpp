// velkest reading a mail store directly: real test mail from Debian's packages laid out as
// a Maildir++ tree, an mbox with quoted From lines and a headerless message, a folder of
// .eml files and CR LF copies; the figures against an independent reading with Python's
// email package, and the same report read directly, through its import and through -c
// then -a. Then the store as its users may leave it: unreadable, with a FIFO, a link out
// of it, hard-linked messages; the wrong folder; nothing is ever written inside it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "tests/import/import_support.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

const char kQuoted[] =
    "From: a@example.org\nSubject: quoted\nMIME-Version: 1.0\n"
    "Content-Type: multipart/mixed; boundary=\"q\"\n\n--q\nContent-Type: text/plain\n\n"
    "See the notes.\n--q\nContent-Type: text/plain; name=\"notes.txt\"\n"
    "Content-Disposition: attachment; filename=\"notes.txt\"\n\n"
    ">From the start, the plan was simple.\n--q--\n";
const char kHeaderless[] = "this message lost its headers\nand only its body is left\n";

std::string WithCrLf(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

// The store of the tests and the walk-order list of its mailboxes for the Python reading.
struct Store {
  std::string root;
  std::vector<std::string> mailboxes;  // KIND:PATH, in the order of the import's names
};

Store MakeStore(TempDir& dir) {
  Store store{dir.file("store"), {}};
  const std::string s = store.root;
  auto maildir = [&](const std::string& path) {
    for (const char* sub : {"cur", "new", "tmp"})
      fs::create_directories(s + "/" + path + "/" + sub);
  };
  maildir("alice");
  CopyAll(Usable(FilesIn(kPythonMail, "msg_0")), s + "/alice/cur", ":2,S");
  CopyAll(Usable(FilesIn(kPythonMail, "msg_2")), s + "/alice/new", "");
  maildir("alice/.Sent");
  CopyAll(Usable(FilesIn(kPythonMail, "msg_1")), s + "/alice/.Sent/cur", ":2,S");
  // Copies of the inbox, as users keep them: the same attachments again.
  maildir("alice/.Archive.2023");
  CopyAll(Usable(FilesIn(kPythonMail, "msg_0")), s + "/alice/.Archive.2023/cur", ":2,RS");
  maildir("alice/.Drafts");
  // bob keeps CR LF copies of the exports: other bytes on disk, the same attachments.
  maildir("bob");
  for (const std::string& f : Usable(FilesIn(std::string(kEnmimeMail) + "/mail"))) {
    std::ofstream(s + "/bob/cur/" + fs::path(f).stem().string() + ":2,")
        << WithCrLf(ReadFile(f));
  }
  CopyAll(Usable(FilesIn(std::string(kEnmimeMail) + "/mail")), s + "/exports", ".eml");
  std::string mbox;
  std::vector<std::string> texts;
  for (const std::string& f : Usable(FilesIn(kPythonMail, "msg_3")))
    texts.push_back(ReadFile(f));
  texts.insert(texts.begin() + 2, kQuoted);
  texts.insert(texts.begin() + 4, kHeaderless);
  for (std::string& t : texts) {
    if (t.rfind("From ", 0) == 0) t.erase(0, t.find('\n') + 1);
    mbox += "From sender@example.org Mon Jan  1 00:00:00 2024\n" + t + "\n";
  }
  fs::create_directories(s + "/archive");
  std::ofstream(s + "/archive/2019.mbox") << mbox;
  std::ofstream(s + "/archive/README") << "not a mailbox\n";
  // In byte order of the import's names: alice.zdx, alice/.Archive.2023.zdx, ...
  store.mailboxes = {"maildir:" + s + "/alice",
                     "maildir:" + s + "/alice/.Archive.2023",
                     "maildir:" + s + "/alice/.Drafts",
                     "maildir:" + s + "/alice/.Sent",
                     "mbox:" + s + "/archive/2019.mbox",
                     "maildir:" + s + "/bob",
                     "eml:" + s + "/exports"};
  return store;
}

RunResult Velkest(const std::vector<std::string>& args,
                  std::map<std::string, std::string> env = {}, bool unprivileged = false) {
  RunSpec spec;
  spec.args = args;
  spec.env = std::move(env);
  if (!spec.env.count("ZDX_LOG")) spec.env["ZDX_LOG"] = "/dev/null";
  if (spec.env["ZDX_LOG"].empty()) spec.env.erase("ZDX_LOG");  // "": the default log
  spec.unprivileged = unprivileged;
  spec.timeoutSeconds = 120;
  return RunVelkest(spec);
}

// "name size_kb attachments" per database row and "total ..." from a JSON report.
std::string JsonFigures(const std::string& json) {
  RunSpec spec;
  spec.args = {"-c",
               "import json,sys\n"
               "d=json.load(open(sys.argv[1]))\n"
               "for r in d['databases']: print(r['name'], r['size_kb'], r['attachments'])\n"
               "t=d['totals']\n"
               "print('total', t['total_database_kb'], t['attachments'], t['duplicates'], "
               "d['run']['match'])\n",
               json};
  RunResult r = RunProgram("/usr/bin/python3", spec);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return r.out;
}

// The closing reports: everything from the summary on.
std::string Closing(const std::string& report) {
  size_t at = report.find("\nSummary:");
  return at == std::string::npos ? "(no summary)\n" + report : report.substr(at);
}

// Every row of the table, names cut to what follows their last '/' and without ".zdx".
std::string Rows(const std::string& report) {
  std::istringstream in(report);
  std::string line, rows;
  bool table = false;
  while (std::getline(in, line)) {
    if (line.rfind("=====", 0) == 0) {
      table = true;
      continue;
    }
    if (table && line.empty()) break;
    if (table) rows += line.substr(13) + "\n";  // the figures; names differ by ".zdx"
  }
  return rows;
}

class MailStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::is_directory(kPythonMail)) << "install libpython3.11-testsuite (make deps)";
    ASSERT_TRUE(fs::is_directory(kEnmimeMail))
        << "install golang-github-jhillyerd-enmime-dev (make deps)";
  }
  TempDir dir;
};

TEST_F(MailStoreTest, FiguresAgreeWithAnIndependentReading) {
  Store store = MakeStore(dir);
  const std::string json = dir.file("report.json");
  RunResult r = Velkest({"-Z", store.root}, {{"VELKEST_JSON", json}});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("velkest: reading " + store.root + " as a mail store: 7 mailboxes"),
            std::string::npos)
      << r.err;

  RunSpec python;
  python.args = {std::string(VELKEST_SOURCE_DIR) + "/tests/import/expected_figures.py"};
  python.args.insert(python.args.end(), store.mailboxes.begin(), store.mailboxes.end());
  RunResult expected = RunProgram("/usr/bin/python3", python);
  ASSERT_EQ(expected.exitCode, 0) << expected.err;
  // Python's lines: "mailbox PATH BYTES COUNT", then "total KB ATTACHMENTS DUPLICATES".
  std::istringstream in(expected.out);
  std::string want;
  std::string word, path;
  uint64_t bytes = 0, count = 0;
  while (in >> word) {
    if (word == "mailbox") {
      in >> path >> bytes >> count;
      want += fs::relative(path, store.root).string() + " " + std::to_string(bytes / 1024) +
              " " + std::to_string(count) + "\n";
    } else {
      uint64_t kb = 0, attachments = 0, duplicates = 0;
      in >> kb >> attachments >> duplicates;
      want += "total " + std::to_string(kb) + " " + std::to_string(attachments) + " " +
              std::to_string(duplicates) + " content\n";
    }
  }
  EXPECT_EQ(JsonFigures(json), want);
}

TEST_F(MailStoreTest, TheSameReportDirectlyThroughItsImportAndThroughADataFile) {
  Store store = MakeStore(dir);
  RunResult direct = Velkest({"-Z", store.root});
  ASSERT_EQ(direct.exitCode, 0) << direct.err;
  ASSERT_EQ(Import(store.root, dir.file("server")).exitCode, 3);  // the headerless message
  RunResult imported = Velkest({"-Z"}, {{"ZDX_DATA_DIR", dir.file("server")}});
  ASSERT_EQ(imported.exitCode, 0) << imported.err;
  EXPECT_EQ(Closing(imported.out), Closing(direct.out));
  EXPECT_EQ(Rows(imported.out), Rows(direct.out));

  // -c then -a: the file says it was matched by content, and -a follows it untold.
  RunSpec c;
  c.args = {"-c", "-Z", store.root};
  c.env = {{"ZDX_LOG", "/dev/null"}};
  c.cwd = dir.path();
  ASSERT_EQ(RunVelkest(c).exitCode, 0);
  std::string dataFile;
  for (const auto& e : fs::directory_iterator(dir.path())) {
    if (e.path().filename().string().rfind("VELKEST_", 0) == 0) dataFile = e.path();
  }
  ASSERT_FALSE(dataFile.empty());
  RunResult analysed = Velkest({"-Z", "-a", dataFile});
  ASSERT_EQ(analysed.exitCode, 0) << analysed.err;
  EXPECT_EQ(Closing(analysed.out), Closing(direct.out));
  EXPECT_EQ(Rows(analysed.out), Rows(direct.out));
  // The name rule, asked for, is the rule: no attachment is matched by its digest.
  RunResult byName = Velkest({"-Z", store.root}, {{"VELKEST_MATCH", "name"}});
  EXPECT_EQ(byName.out.find("matched by content"), std::string::npos) << byName.out;
  EXPECT_EQ(Closing(byName.out).find("Total Duplicate Attachments found:                32"),
            std::string::npos)
      << byName.out;
}

TEST_F(MailStoreTest, AMailboxGivenAloneAndTheWrongFolder) {
  Store store = MakeStore(dir);
  // An mbox file as the path: a store of one mailbox, named after the file.
  RunResult mbox = Velkest({"-Z", store.root + "/archive/2019.mbox"});
  EXPECT_EQ(mbox.exitCode, 0) << mbox.err;
  EXPECT_NE(mbox.out.find("\n2019.mbox "), std::string::npos) << mbox.out;
  // A folder with neither databases nor mail says what it looked for.
  fs::create_directories(dir.file("empty/sub"));
  std::ofstream(dir.file("empty/sub/notes.txt")) << "nothing here\n";
  RunResult empty = Velkest({"-Z", dir.file("empty")});
  EXPECT_NE(empty.err.find("no databases and no mail found under " + dir.file("empty") +
                           " (looked for files whose names end in .zdx, Maildir folders"),
            std::string::npos)
      << empty.err;
  // A server that also holds mail is scanned as a server; its mail is named as not read.
  ASSERT_NE(Import(store.root + "/exports", dir.file("mixed")).exitCode, 1);
  fs::copy(store.root + "/archive", dir.file("mixed/archive"), fs::copy_options::recursive);
  RunResult mixed = Velkest({"-Z", dir.file("mixed")});
  EXPECT_EQ(mixed.exitCode, 0) << mixed.err;
  EXPECT_NE(mixed.err.find("also holds mail, which was not read"), std::string::npos)
      << mixed.err;
  EXPECT_NE(mixed.out.find("exports.zdx"), std::string::npos) << mixed.out;
  EXPECT_EQ(mixed.out.find("2019.mbox"), std::string::npos) << mixed.out;
}

// Every file and directory below root with its size and modification time.
std::map<std::string, std::string> Snapshot(const std::string& root) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    struct stat st;
    if (lstat(e.path().c_str(), &st) != 0) continue;
    files[e.path().string()] = std::to_string(st.st_size) + "@" + std::to_string(st.st_mtime) +
                               "." + std::to_string(st.st_mtim.tv_nsec);
  }
  return files;
}

TEST_F(MailStoreTest, AStoreItsUsersLeftInAnyStateIsReadSafely) {
  Store store = MakeStore(dir);
  const std::string s = store.root;
  // A FIFO among bob's messages (opening it would hang), a link to a file outside the
  // store, an inbox hard-linked into the archive, an unreadable mbox and an unreadable
  // message file.
  ASSERT_EQ(mkfifo((s + "/bob/cur/pipe:2,").c_str(), 0644), 0);
  std::ofstream(dir.file("secret.eml")) << "From: x@example.org\n\nsecret\n";
  fs::create_symlink(dir.file("secret.eml"), s + "/exports/secret.eml");
  const std::string first = FilesIn(s + "/alice/cur").front();
  fs::create_hard_link(first, s + "/alice/.Drafts/cur/" + fs::path(first).filename().string());
  std::ofstream(s + "/archive/locked.mbox") << "From a@b Mon Jan  1 00:00:00 2024\n\nhi\n";
  fs::permissions(s + "/archive/locked.mbox", fs::perms::none);
  const std::string hidden = FilesIn(s + "/alice/new").front();
  fs::permissions(hidden, fs::perms::none);
  // The test writes as root and reads as nobody: everything else readable to everyone.
  for (const auto& e : fs::recursive_directory_iterator(dir.path())) {
    if (e.path() == s + "/archive/locked.mbox" || e.path() == hidden || e.is_symlink())
      continue;
    fs::permissions(e.path(),
                    fs::perms::others_read | fs::perms::others_exec | fs::perms::owner_all,
                    fs::perm_options::add);
  }
  fs::permissions(dir.path(), fs::perms::others_read | fs::perms::others_exec,
                  fs::perm_options::add);
  const auto before = Snapshot(s);
  RunResult r = Velkest({"-Z", s}, {}, true);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(Snapshot(s), before) << "the store was written to";
  // What could not be read is named, and the exit status says the figures lack it.
  EXPECT_EQ(r.exitCode, 3) << r.err;
  EXPECT_NE(r.err.find("locked.mbox"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(fs::path(hidden).filename().string() + ": could not be read"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("velkest: the figures lack mail that could not be read"),
            std::string::npos)
      << r.err;
  // The link out of the store and the FIFO are named and passed over, never opened.
  EXPECT_NE(r.err.find("exports/secret.eml"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("pipe:2,"), std::string::npos) << r.err;
  EXPECT_EQ(r.out.find("secret"), std::string::npos);
  // The hard-linked message counts once, in the inbox where the walk meets it first.
  EXPECT_NE(r.err.find("velkest: 1 message files are hard links"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("\nalice/.Drafts   0.0 KB   0.0 KB      0"), std::string::npos) << r.out;
  // The unreadable mbox is told like a database that does not open.
  EXPECT_NE(r.out.find("Error opening database archive/locked.mbox: 0x106\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Total DB's skipped due to errors:                  1"),
            std::string::npos)
      << r.out;
}

}  // namespace

namespace {

TEST_F(MailStoreTest, AListNamesMailboxesOnePerLine) {
  Store store = MakeStore(dir);
  // A Maildir (its own folders are mailboxes of their own), an mbox, a tree (refused as a
  // directory is), and the Maildir++ folder on a line of its own.
  std::ofstream(dir.file("list.txt")) << "store/alice\nstore/archive/2019.mbox\nstore\n"
                                         "store/alice/.Sent\n";
  RunResult r = Velkest({"-Z", "-i", dir.file("list.txt")}, {{"ZDX_DATA_DIR", dir.path()}});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("\nstore/alice    18.0 KB"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Error opening database store: 0x114\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Total DB's analyzed:                               3"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("(matched by content: the same bytes, whatever the name)"),
            std::string::npos)
      << r.out;
}

}  // namespace

namespace {

// The store as the data directory, or the data directory inside it: the server log, whose
// default place is the data directory, goes to standard error instead.
TEST_F(MailStoreTest, TheServerLogIsNeverWrittenIntoTheStore) {
  Store store = MakeStore(dir);
  const auto before = Snapshot(store.root);
  for (const std::string& dataDir : {store.root, store.root + "/alice/cur"}) {
    RunResult r = Velkest({"-Z", store.root}, {{"ZDX_LOG", ""}, {"ZDX_DATA_DIR", dataDir}});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("VELKEST: VELK Estimator started"), std::string::npos) << r.err;
  }
  EXPECT_EQ(Snapshot(store.root), before);
}

}  // namespace
