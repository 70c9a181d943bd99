// zdx import of composed mail for what real test mail lacks: renamed duplicates across
// messages and mailboxes (equal digests), RFC 2231 and RFC 2047 names, a forwarded message
// holding an attachment, CR LF files, --with-data; where the databases go; what is refused;
// and that the source is left as it was and velkest scans the result.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "common/sha256.h"
#include "tests/import/import_support.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Standard base64 with '=' padding, broken into lines of 76 characters, each ending in "\n". Since
// 76 is a multiple of 4, a line fills exactly at the end of a group. Example: the 3000-byte logo
// is 1000 groups, so 4000 characters: 52 full lines plus one of 48, which makes 4053 bytes with
// the line ends.
std::string Base64(const std::string& bytes) {
  static const char kChars[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out, line;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    // Each group of up to three input bytes is packed into 24 bits. A missing second or third byte
    // counts as zero and later becomes '='.
    uint32_t v = static_cast<uint8_t>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<uint8_t>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) v |= static_cast<uint8_t>(bytes[i + 2]);
    line += kChars[(v >> 18) & 63];
    line += kChars[(v >> 12) & 63];
    line += i + 1 < bytes.size() ? kChars[(v >> 6) & 63] : '=';
    line += i + 2 < bytes.size() ? kChars[v & 63] : '=';
    if (line.size() == 76) {
      out += line + "\n";
      line.clear();
    }
  }
  // A last partial line also gets its line end, so every encoded body ends in "\n". Empty input
  // gives "".
  return line.empty() ? out : out + line + "\n";
}

std::string Bytes(size_t size, uint32_t seed) {
  std::string s(size, '\0');
  // A linear congruential step that wraps modulo 2^32 and keeps the bits from 16 upward. A given
  // seed always yields the same bytes, so digests and sizes repeat from run to run.
  for (char& c : s) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 16);
  return s;
}

std::string Hex(const std::string& bytes) {
  Sha256Digest d;
  // A failed digest is recorded as a test failure but still returns a string, so the test goes on.
  EXPECT_TRUE(Sha256Of(bytes, &d));
  std::string hex = Sha256Hex(d);
  // Upper case, because SQLite's hex() prints upper case and the queries compare against it.
  for (char& c : hex) c = static_cast<char>(std::toupper(c));
  return hex;
}

// Two distinct fixed payloads. The logo appears three times under three names so that equal
// digests can be checked.
const std::string kLogo = Bytes(3000, 1);
const std::string kReport = Bytes(10000, 2);

std::string Part(const std::string& headers, const std::string& body) {
  // The blank line ends the header block, so headers must already end in "\n".
  return headers + "\n" + body;
}

// Message 1: the logo, an RFC 2231 name, a continued RFC 2231 name, an RFC 2047 name and a
// forwarded message holding the logo again as image001.png.
std::string FirstMessage() {
  // A forwarded message with its own boundary, carrying the logo again. Its image001.png becomes
  // the fifth attachment of alice's database.
  std::string forwarded =
      "From: b@example.org\nSubject: the logo\nMIME-Version: 1.0\n"
      "Content-Type: multipart/mixed; boundary=\"inner\"\n\n"
      "--inner\nContent-Type: text/plain\n\nHere it is.\n"
      "--inner\n" +
      Part(
          "Content-Type: image/png\nContent-Transfer-Encoding: base64\n"
          "Content-Disposition: inline; filename=\"image001.png\"\n",
          Base64(kLogo)) +
      "--inner--\n";
  // The outer parts give the attachment order the test expects: a name from Content-Type, a
  // filename* in RFC 2231 form, a filename split into continued pieces, an RFC 2047 word inside a
  // name parameter, and the forwarded message.
  return "From: a@example.org\nTo: c@example.org\nSubject: =?UTF-8?Q?Gr=C3=BC=C3=9Fe?=\n"
         "Date: Tue, 02 Jan 2024 10:00:00 +0000\nMIME-Version: 1.0\n"
         "Content-Type: multipart/mixed; boundary=\"outer\"\n\n"
         "--outer\nContent-Type: text/plain; charset=utf-8\n\nHello.\n"
         "--outer\n" +
         Part("Content-Type: image/png; name=\"logo.png\"\nContent-Transfer-Encoding: base64\n",
              Base64(kLogo)) +
         "--outer\n" +
         Part(
             "Content-Type: application/pdf\nContent-Transfer-Encoding: base64\n"
             "Content-Disposition: attachment; filename*=UTF-8''%C3%9Cbersicht.pdf\n",
             Base64(kReport)) +
         "--outer\n" +
         Part(
             "Content-Type: text/plain\nContent-Disposition: attachment;\n"
             " filename*0*=UTF-8''long%20na; filename*1=\"me.txt\"\n",
             "plain text file\n") +
         "--outer\n" +
         Part(
             "Content-Type: application/octet-stream; name=\"=?UTF-8?B?w6l0w6kucGRm?=\"\n"
             "Content-Transfer-Encoding: base64\n",
             Base64("summer")) +
         "--outer\nContent-Type: message/rfc822\n\n" + forwarded + "--outer--\n";
}

// Message 2: the logo once more, renamed, in another mailbox.
std::string SecondMessage() {
  // Bob's only attachment, the same logo bytes under a third name.
  return "From: d@example.org\nSubject: again\nMIME-Version: 1.0\n"
         "Content-Type: multipart/mixed; boundary=\"x\"\n\n"
         "--x\nContent-Type: text/plain\n\nSee attached.\n--x\n" +
         Part(
             "Content-Type: image/png\nContent-Transfer-Encoding: base64\n"
             "Content-Disposition: attachment; filename=\"logo-final.png\"\n",
             Base64(kLogo)) +
         "--x--\n";
}

std::string Crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    // A CR goes before every LF and nothing else changes, so the builders' text must hold no CR of
    // its own.
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

void WriteSource(const TempDir& dir, bool crlf) {
  // Only the messages are converted. The mbox "From " separator line is always written with LF.
  auto conv = [&](const std::string& s) { return crlf ? Crlf(s) : s; };
  dir.write("src/alice/cur/1700000000.1.host:2,S", conv(FirstMessage()));
  // An empty new/ beside cur/, so alice has both Maildir folders.
  fs::create_directories(dir.file("src/alice/new"));
  dir.write("src/bob.mbox",
            "From d@example.org Mon Jan  1 00:00:00 2024\n" + conv(SecondMessage()));
}

std::map<std::string, std::string> Snapshot(const std::string& root) {
  std::map<std::string, std::string> files;
  // Every entry under root, directories included, is recorded. A change in content, modification
  // time down to nanoseconds, or mode makes the snapshots differ.
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    struct stat st;
    stat(e.path().c_str(), &st);
    files[e.path().string()] =
        ReadFile(e.path().string()) + "|" + std::to_string(st.st_mtim.tv_sec) + "." +
        std::to_string(st.st_mtim.tv_nsec) + "|" + std::to_string(st.st_mode);
  }
  return files;
}

}  // namespace

TEST(ImportComposed, NamesSizesAndDigestsOfLfAndCrlfMail) {
  // The same expectations must hold whether the mail uses LF or CR LF line ends.
  for (bool crlf : {false, true}) {
    SCOPED_TRACE(crlf ? "CR LF" : "LF");
    TempDir dir;
    WriteSource(dir, crlf);
    auto before = Snapshot(dir.file("src"));
    RunResult r = Import(dir.file("src"), dir.file("server"));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");  // no progress line when standard error is not a terminal
    // Six attachments: five in alice's message and one in bob's.
    EXPECT_EQ(r.out, "imported 2 mailboxes into " + dir.file("server") +
                         ": 2 messages, 6 attachments, 0 messages with errors\n");
    EXPECT_EQ(Snapshot(dir.file("src")), before);  // the source is only read

    const std::string alice = dir.file("server/alice.zdx");
    // Columns are note, decoded size and name. The 15 is "plain text file" without the line end
    // before the boundary. The expected names are the decoded UTF-8 bytes.
    EXPECT_EQ(ListedAttachments(alice),
              "1\t3000\tlogo.png\n"
              "1\t10000\t\xC3\x9C"
              "bersicht.pdf\n"
              "1\t15\tlong name.txt\n"
              "1\t6\t\xC3\xA9t\xC3\xA9.pdf\n"
              "1\t3000\timage001.png\n");
    EXPECT_EQ(ListedAttachments(dir.file("server/bob.mbox.zdx")), "1\t3000\tlogo-final.png\n");

    // Digests in attachment order: the logo three times under three names, across
    // mailboxes; stored sizes are the encoded bodies; every object is sparse.
    std::string logo = Hex(kLogo);
    // The digest of "plain text file" without its newline confirms that the decoded bytes also
    // leave out the line end before the boundary.
    EXPECT_EQ(Query(alice, "SELECT hex(sha256) FROM digests ORDER BY object_id"),
              (std::vector<std::string>{logo, Hex(kReport), Hex("plain text file"),
                                        Hex("summer"), logo}));
    EXPECT_EQ(Query(dir.file("server/bob.mbox.zdx"), "SELECT hex(sha256) FROM digests"),
              std::vector<std::string>{logo});
    // The line end before a boundary belongs to the boundary, in the body's size too.
    size_t lines = (Base64(kLogo).size() + 76) / 77;
    // The stored size excludes the final line end, which belongs to the boundary: 4052 with LF.
    // With CR LF, each of the other 52 lines gains a CR, giving 4104.
    EXPECT_EQ(Query(alice, "SELECT stored_size FROM objects WHERE object_id = 1"),
              std::vector<std::string>{
                  std::to_string(Base64(kLogo).size() - 1 + (crlf ? lines - 1 : 0))});
    // Without --with-data, no object keeps its bytes.
    EXPECT_EQ(Query(alice, "SELECT count(*) FROM objects WHERE data IS NOT NULL"),
              std::vector<std::string>{"0"});
    // The Subject item is compared as SQLite hex of its stored value.
    EXPECT_EQ(Query(alice, "SELECT hex(value) FROM items WHERE name = 'Subject'"),
              std::vector<std::string>{"01004772C3BCC39F65"});
  }
}

TEST(ImportComposed, WithDataStoresTheBodiesAsTheyStandWithTheSameSizesAndDigests) {
  TempDir dir;
  WriteSource(dir, false);
  // A damaged attachment (base64 ending mid-group) is imported as far as it decodes,
  // with or without its bytes.
  dir.write("src/cut.mbox",
            "From x Mon Jan  1 00:00:00 2024\n"
            "Subject: cut\nMIME-Version: 1.0\n"
            "Content-Type: application/zip; name=\"cut.zip\"\n"
            "Content-Transfer-Encoding: base64\n\n" +
                Base64(kLogo).substr(0, 1003) + "\n");
  RunResult plain = Import(dir.file("src"), dir.file("plain"));
  RunResult data = Import(dir.file("src"), dir.file("data"), {"--with-data"});
  // Status 3: the import finishes, but a message had errors.
  ASSERT_EQ(plain.exitCode, 3) << plain.err;
  ASSERT_EQ(data.exitCode, 3) << data.err;
  // Whether the bytes are stored has no effect on what is reported.
  EXPECT_EQ(plain.err, data.err);
  EXPECT_NE(plain.err.find("cut.zip: its base64 body ends in the middle of a group"),
            std::string::npos)
      << plain.err;
  for (const char* db : {"alice.zdx", "bob.mbox.zdx", "cut.mbox.zdx"}) {
    SCOPED_TRACE(db);
    const std::string p = dir.file(std::string("plain/") + db);
    const std::string d = dir.file(std::string("data/") + db);
    const char* sizes = "SELECT stored_size FROM objects ORDER BY object_id";
    const char* digests = "SELECT hex(sha256) FROM digests ORDER BY object_id";
    EXPECT_EQ(Query(d, sizes), Query(p, sizes));
    EXPECT_EQ(Query(d, digests), Query(p, digests));
    EXPECT_EQ(ListedAttachments(d), ListedAttachments(p));
    // With data stored, every object's data is exactly stored_size bytes long.
    EXPECT_EQ(Query(d, "SELECT count(*) FROM objects WHERE length(data) != stored_size"),
              std::vector<std::string>{"0"});
  }
  // The object holds the encoded body (the line break before the boundary belongs to the
  // boundary); its digest row is the decoded bytes'.
  const std::string alice = dir.file("data/alice.zdx");
  // An encoded body as the object holds it: the base64 text without its last newline.
  auto body = [](const std::string& bytes) {
    std::string encoded = Base64(bytes);
    return encoded.substr(0, encoded.size() - 1);
  };
  // Objects 1 and 2 are the logo and the report. Their data is the encoded text, not the decoded
  // bytes.
  EXPECT_EQ(Query(alice, "SELECT data FROM objects ORDER BY object_id LIMIT 2"),
            (std::vector<std::string>{body(kLogo), body(kReport)}));
  EXPECT_EQ(Query(alice, "SELECT hex(sha256) FROM digests WHERE object_id = 1"),
            std::vector<std::string>{Hex(kLogo)});
  // The cut part decodes 247 groups × 3 = 741 bytes.
  EXPECT_EQ(ListedAttachments(dir.file("data/cut.mbox.zdx")).substr(0, 6), "1\t741\t");
}

TEST(ImportComposed, DatabasePathsFollowTheMailboxes) {
  TempDir dir;
  const std::string msg = SecondMessage();
  dir.write("t/alice/cur/1", msg);
  dir.write("t/alice/new/2", msg);
  dir.write("t/alice/.Sent/cur/3", msg);
  fs::create_directories(dir.file("t/alice/.Sent/new"));
  // Mail arrives in four forms: a Maildir with a dot-named subfolder, an mbox file, and a folder
  // of .eml files in mixed case beside a file that is not mail.
  dir.write("t/archive/2019.mbox", "From x Mon Jan  1 00:00:00 2024\n" + msg);
  dir.write("t/exports/a.eml", msg);
  dir.write("t/exports/b.EML", msg);
  dir.write("t/exports/notes.txt", "not mail\n");
  struct Case {
    std::string source;
    std::vector<std::string> databases;
  };
  // Expected lists are in byte order because `made` is sorted. "alice.zdx" comes before
  // "alice/.Sent.zdx" since '.' sorts before '/', and ".Sent.zdx" comes before "alice.zdx".
  const Case cases[] = {
      {"t", {"alice.zdx", "alice/.Sent.zdx", "archive/2019.mbox.zdx", "exports.zdx"}},
      {"t/alice", {".Sent.zdx", "alice.zdx"}},
      {"t/archive/2019.mbox", {"2019.mbox.zdx"}},
      {"t/exports", {"exports.zdx"}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    // Each case gets its own output folder. out0 belongs to the source "t" and is reused below.
    std::string out = dir.file("out" + std::to_string(n++));
    RunResult r = Import(dir.file(c.source), out);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> made;
    for (const auto& e : fs::recursive_directory_iterator(out)) {
      // Only regular files count, so folders created for nested databases, such as alice/, are not
      // listed.
      if (e.is_regular_file()) made.push_back(fs::relative(e.path(), out).string());
    }
    std::sort(made.begin(), made.end());
    EXPECT_EQ(made, c.databases);
  }
  // Maildir: cur/ and new/ together in name order; .eml: name order.
  EXPECT_EQ(ListedAttachments(dir.file("out0/alice.zdx")),
            "1\t3000\tlogo-final.png\n2\t3000\tlogo-final.png\n");
  EXPECT_EQ(ListedAttachments(dir.file("out0/exports.zdx")),
            "1\t3000\tlogo-final.png\n2\t3000\tlogo-final.png\n");
}

TEST(ImportComposed, KeepsCompleteDatabasesReplacesLeftoversAndWritesNothingIntoTheSource) {
  TempDir dir;
  WriteSource(dir, false);
  // A complete import to compare the resumed one with.
  RunResult first = Import(dir.file("src"), dir.file("whole"));
  ASSERT_EQ(first.exitCode, 0) << first.err;
  // A database already there is kept as it is; the leftover of an interrupted run is
  // replaced; what is missing is imported.
  dir.write("server/bob.mbox.zdx", "mine");
  dir.write("server/alice.zdx.part", "half");
  RunResult r = Import(dir.file("src"), dir.file("server"));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // Only alice is imported: one message and its five attachments.
  EXPECT_EQ(r.out, "imported 1 mailbox into " + dir.file("server") +
                       ": 1 message, 5 attachments, 0 messages with errors\n"
                       "kept 1 database already imported\n");
  // The leftover is reported before the kept database.
  EXPECT_EQ(r.err, "zdx import: " + dir.file("server/alice.zdx.part") +
                       ": left by an interrupted import, replaced\n"
                       "zdx import: " +
                       dir.file("server/bob.mbox.zdx") + ": already imported, kept\n");
  EXPECT_EQ(dir.read("server/bob.mbox.zdx"), "mine");
  EXPECT_FALSE(fs::exists(dir.file("server/alice.zdx.part")));
  EXPECT_EQ(ListedAttachments(dir.file("server/alice.zdx")),
            ListedAttachments(dir.file("whole/alice.zdx")));

  // A data folder inside the source is refused with status 1, and nothing is created there.
  r = Import(dir.file("src"), dir.file("src/alice/out"));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("lies inside the source"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dir.file("src/alice/out")));

  struct Case {
    std::vector<std::string> args;
    int status;
    const char* message;
  };
  // Usage errors give status 2. Sources that are missing or hold no mailbox give status 1. A
  // Maildir's cur/ on its own is not a mailbox.
  const Case usage[] = {
      {{"import"}, 2, "expected a source and a data directory"},
      {{"import", dir.file("src"), dir.file("x"), "--zip"}, 2, "unknown option --zip"},
      {{"import", dir.file("none"), dir.file("x")}, 1, "No such file"},
      {{"import", dir.file("src/alice/cur"), dir.file("x")}, 1, "no mailbox found"},
  };
  for (const Case& c : usage) {
    RunSpec spec;
    spec.args = c.args;
    // This calls RunZdx directly, because Import always passes both paths.
    RunResult u = RunZdx(spec);
    EXPECT_EQ(u.exitCode, c.status) << u.err;
    EXPECT_NE(u.err.find(c.message), std::string::npos) << u.err;
  }
}

TEST(ImportComposed, VelkestScansTheImportedServer) {
  TempDir dir;
  WriteSource(dir, false);
  ASSERT_EQ(Import(dir.file("src"), dir.file("server")).exitCode, 0);
  RunSpec spec;
  spec.env = {{"ZDX_DATA_DIR", dir.file("server")}, {"ZDX_LOG", "-"}};
  RunResult r = RunVelkest(spec);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // The labels are padded to a fixed width, so the spacing must match exactly.
  EXPECT_NE(r.out.find("Total DB's analyzed:                               2"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Total Attachments found:                           6"),
            std::string::npos)
      << r.out;
  // Each database's size is its mailbox's bytes on disk, as the import recorded them.
  for (const char* mailbox : {"src/alice/cur/1700000000.1.host:2,S", "src/bob.mbox"}) {
    // The expected size is whole kilobytes (integer division), printed with ".0".
    uint64_t kb = fs::file_size(dir.file(mailbox)) / 1024;
    // Index 4 is the first character after "src/", which tells the two mailboxes apart. The
    // trailing blank keeps the match to a row whose name ends after alice.zdx.
    std::string db = mailbox[4] == 'a' ? "alice.zdx " : "bob.mbox.zdx";
    // Matching after a newline finds the start of the database's row.
    size_t row = r.out.find("\n" + db);
    ASSERT_NE(row, std::string::npos) << r.out;
    std::istringstream line(r.out.substr(row + 1));
    std::string name, size;
    // The first two whitespace-separated fields of the row are the name and the size.
    line >> name >> size;
    EXPECT_EQ(size, std::to_string(kb) + ".0") << r.out;
  }
  // The logo under three names is one attachment to content matching, which a server
  // imported from mail uses untold, as its mail store does; the name rule, asked for,
  // finds none of its copies.
  EXPECT_NE(r.out.find("Total Duplicate Attachments found:                 2"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("       (matched by content: the same bytes, whatever the name)\n"),
            std::string::npos)
      << r.out;
  // Under name matching, three different names give no duplicate.
  spec.env["VELKEST_MATCH"] = "name";
  RunResult byName = RunVelkest(spec);
  EXPECT_EQ(byName.exitCode, 0) << byName.err;
  EXPECT_NE(byName.out.find("Total Duplicate Attachments found:                 0"),
            std::string::npos)
      << byName.out;
}
