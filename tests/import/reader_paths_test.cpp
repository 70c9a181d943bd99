// The mail reader's faster paths against its plain ones: an mbox read in pieces
// (FindMboxCuts, ReadMailboxRange) against one ReadMailbox, and the table-driven base64
// decoder and the plain-message shortcut against GMime's reading (and Python's email package),
// on the Debian packages' real test mail and on composed messages and bodies.
#include <gmime/gmime.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "mail/clean_base64.h"
#include "mail/mail_store.h"
#include "mail/mailbox_reader.h"
#include "mail/message_reader.h"
#include "tests/import/import_support.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Everything a visitor is told, one line per call.
class Recorder : public MessageVisitor {
 public:
  // One line per message with its path, byte count, subject, From, Date text and parsed time. Then
  // one line per attachment with its name, file size, stored size and digest, plus the kept data's
  // size when it has data.
  bool Message(const std::string& where, uint64_t bytes, MailMessage* m) override {
    text += "message " + where + " " + std::to_string(bytes) + " [" + m->subject + "|" +
            m->from + "|" + m->date + "|" + std::to_string(m->time) + "]\n";
    for (const MailAttachment& a : m->attachments) {
      text += "  " + a.name + " " + std::to_string(a.fileSize) + " " +
              std::to_string(a.storedSize) + " " + Sha256Hex(a.digest) +
              (a.hasData ? " data " + std::to_string(a.data.size()) : "") + "\n";
    }
    for (const std::string& p : m->problems) text += "  problem " + p + "\n";
    return true;
  }
  // Unreadable files become lines too, so where they fall in the reading order is compared as
  // well.
  bool Unreadable(const std::string& where, const std::string& why) override {
    text += "unreadable " + where + ": " + why + "\n";
    return true;
  }
  void Note(const std::string& line) override { text += "note " + line + "\n"; }
  std::string text;
};

std::string Report(const MailboxReport& r) {
  return std::to_string(r.failed) + r.failure + " " + std::to_string(r.messages) + " " +
         std::to_string(r.unreadable) + " " + std::to_string(r.bytesRead);
}

// A multipart message whose text part has a quoted ">From" line, and whose second part is a base64
// attachment "f.bin" of two lines ending in padding.
const char kAttached[] =
    "From: a@example.org\n"
    "Subject: with a file\n"
    "MIME-Version: 1.0\n"
    "Content-Type: multipart/mixed; boundary=\"b\"\n"
    "\n"
    "--b\n"
    "Content-Type: text/plain\n"
    "\n"
    "see the file\n"
    ">From the top\n"
    "--b\n"
    "Content-Type: application/octet-stream; name=\"f.bin\"\n"
    "Content-Transfer-Encoding: base64\n"
    "\n"
    "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1Njc4\n"
    "OTo7PD0+P0BBQkM=\n"
    "--b--\n";

// An mbox of messages of every shape the splitter meets: quoted ">From " lines, an
// unquoted "From " line inside a body (a separator, as the splitter decides), a message
// without headers, CR LF lines, an empty message, an attachment.
std::string TestMbox() {
  std::string box;
  // Each message is put after a separator line and followed by a blank line, so an empty message
  // is just the separator and a blank line.
  auto add = [&](const std::string& message) {
    box += "From sender@example.org Mon Jan  1 00:00:00 2024\n" + message + "\n";
  };
  add("Subject: first\n\nhello\n>From quoted\n>>From twice\n");
  add(kAttached);
  add("this message lost its headers\nand only its body is left\n");
  add("Subject: crlf\r\nFrom: c@example.org\r\n\r\nbody\r\n");
  add("");
  // The unquoted From line splits this text into two messages in the whole reading and the pieced
  // one alike.
  add("Subject: split\n\nbefore\nFrom here on a new message starts\nafter\n");
  // Twenty copies of the attachment message padded with 0, 37, 74, … 'x' characters. Their lengths
  // vary, so cuts fall at many different offsets.
  for (int i = 0; i < 20; ++i) add(std::string(kAttached) + std::string(i * 37, 'x') + "\n");
  return box;
}

TEST(MailReaderPaths, AnMboxReadInPiecesIsReadAsAWhole) {
  GMimeSession gmime;
  TempDir dir;
  dir.write("box", TestMbox());
  Mailbox mailbox = OnlyMailbox(dir.file("box"));
  PartReadOptions options;
  Recorder whole;
  std::string wholeReport = Report(ReadMailbox(mailbox, options, &whole));
  ASSERT_NE(whole.text.find("f.bin"), std::string::npos);
  // Piece sizes run from 1 byte up to 2^40. The largest is bigger than the file, so all of it is
  // one piece.
  for (uint64_t piece : {1ull, 7ull, 50ull, 333ull, 1000ull, 4096ull, 1ull << 40}) {
    std::vector<uint64_t> cuts;
    std::string error;
    ASSERT_TRUE(FindMboxCuts(mailbox, piece, &cuts, &error)) << error;
    // There are at least two cuts, since a start and an end are needed for one range.
    ASSERT_GE(cuts.size(), 2u);
    EXPECT_EQ(cuts.front(), 0u);
    // The cuts span the file exactly, from 0 to its size, so no byte is read twice or skipped.
    EXPECT_EQ(cuts.back(), fs::file_size(dir.file("box")));
    Recorder pieces;
    uint64_t messages = 0, bytes = 0;
    for (size_t i = 0; i + 1 < cuts.size(); ++i) {
      // Cuts must strictly increase, so no range is empty.
      EXPECT_LT(cuts[i], cuts[i + 1]);
      MailboxReport r = ReadMailboxRange(mailbox, cuts[i], cuts[i + 1], options, &pieces);
      EXPECT_FALSE(r.failed) << r.failure;
      messages += r.messages;
      bytes += r.bytesRead;
    }
    EXPECT_EQ(pieces.text, whole.text) << "pieces of " << piece << " bytes";
    // Summed over the pieces, message and byte counts must equal the whole reading's. The "0"
    // fields require the whole reading to have neither failed nor met unreadable messages.
    EXPECT_EQ("0 " + std::to_string(messages) + " 0 " + std::to_string(bytes), wholeReport);
  }
  // Any range, not only cuts: each message is read by the range holding its separator.
  Recorder halves;
  // Half the file size falls inside some message, not on a separator, so these two ranges are not
  // cuts. UINT64_MAX as the end reads to the end of the file.
  uint64_t middle = fs::file_size(dir.file("box")) / 2;
  ReadMailboxRange(mailbox, 0, middle, options, &halves);
  ReadMailboxRange(mailbox, middle, UINT64_MAX, options, &halves);
  EXPECT_EQ(halves.text, whole.text);
}

TEST(MailReaderPaths, AMaildirReadInPiecesIsReadAsAWhole) {
  GMimeSession gmime;
  TempDir dir;
  for (int i = 0; i < 12; ++i) {
    std::string name = std::to_string(1700000000 + i) + ".M" + std::to_string(i) + ".host";
    // i % 3 == 0 (0, 3, 6, 9) goes to new/ without flags, and the rest go to cur/ with ":2,S". i %
    // 4 == 0 (0, 4, 8) gives a plain message, and the others the attachment message with i dots
    // added. For example, i = 5 writes md/cur/1700000005.M5.host:2,S, holding kAttached and
    // ".....".
    dir.write(std::string(i % 3 ? "md/cur/" : "md/new/") + name + (i % 3 ? ":2,S" : ""),
              i % 4 ? std::string(kAttached) + std::string(i, '.') + "\n"
                    : "Subject: plain " + std::to_string(i) + "\n\nhello\n");
  }
  fs::create_directories(dir.file("md/tmp"));
  // Second links inside the mailbox (met after the first) and a symbolic link.
  fs::create_hard_link(dir.file("md/new/1700000000.M0.host"),
                       dir.file("md/cur/1800000000.L.x"));
  fs::create_hard_link(dir.file("md/cur/1700000001.M1.host:2,S"), dir.file("md/cur/1.L.y"));
  fs::create_symlink("/etc/hostname", dir.file("md/cur/1700000005.S.link"));
  Mailbox mailbox = OnlyMailbox(dir.file("md"));
  PartReadOptions options;
  Recorder whole;
  MailboxReport all = ReadMailbox(mailbox, options, &whole);
  ASSERT_EQ(all.messages, 12u);
  // Piece sizes here are counts of files, from one file per piece to all of them in one.
  for (uint64_t piece : {1ull, 2ull, 5ull, 100ull}) {
    std::vector<uint64_t> cuts;
    std::string error;
    std::shared_ptr<const MessageFiles> listing;
    ASSERT_TRUE(FindMessageFileCuts(mailbox, piece, &cuts, &error, &listing)) << error;
    Recorder pieces;
    MailboxReport sum;
    for (size_t i = 0; i + 1 < cuts.size(); ++i) {
      // Every other piece lists the mailbox itself, the others read by the shared listing.
      MailboxReport r = ReadMailboxRange(mailbox, cuts[i], cuts[i + 1], options, &pieces,
                                         i % 2 ? listing.get() : nullptr);
      sum.messages += r.messages;
      sum.hardLinks += r.hardLinks;
      sum.skipped += r.skipped;
      sum.bytesRead += r.bytesRead;
    }
    EXPECT_EQ(pieces.text, whole.text) << "pieces of " << piece << " files";
    // hardLinks and skipped are summed too, so the second links and the symbolic link are
    // accounted for the same way however the files are split.
    EXPECT_EQ(std::vector<uint64_t>({sum.messages, sum.hardLinks, sum.skipped, sum.bytesRead}),
              std::vector<uint64_t>({all.messages, all.hardLinks, all.skipped, all.bytesRead}));
  }
}

// Each cut finder refuses the other kind of mailbox. A folder of one .eml file gives the cuts {0,
// 1}, one piece holding that file.
TEST(MailReaderPaths, EachKindOfMailboxHasItsOwnCuts) {
  TempDir dir;
  dir.write("m/one.eml", "Subject: x\n\nbody\n");
  dir.write("box", "From a@b Mon Jan  1 00:00:00 2024\nSubject: y\n\nbody\n");
  Mailbox eml = OnlyMailbox(dir.file("m")), mbox = OnlyMailbox(dir.file("box"));
  std::vector<uint64_t> cuts;
  EXPECT_FALSE(FindMboxCuts(eml, 100, &cuts));
  EXPECT_FALSE(FindMessageFileCuts(mbox, 100, &cuts));
  ASSERT_TRUE(FindMessageFileCuts(eml, 100, &cuts));
  EXPECT_EQ(cuts, std::vector<uint64_t>({0, 1}));
}

// Every message of a directory of .eml files, read with each decoding.
std::string ReadEach(const std::string& dir, bool gmimeOnly, bool keepData) {
  // gmimeOnly sends every message through GMime. keepData keeps attachment bytes, up to dataLimit
  // of 1 << 20 = 1048576 bytes.
  PartReadOptions options;
  options.gmimeOnly = gmimeOnly;
  options.keepData = keepData;
  options.dataLimit = 1 << 20;
  Recorder r;
  ReadMailbox(OnlyMailbox(dir), options, &r);
  return r.text;
}

TEST(MailReaderPaths, FastAndGMimeDecodingReadRealMailAlike) {
  GMimeSession gmime;
  TempDir dir;
  fs::create_directories(dir.file("eml"));
  for (const char* source : {kPythonMail, kEnmimeMail}) {
    for (const std::string& f : FilesIn(source)) {
      // File names are prefixed with a name taken from each source's path, so files from the two
      // sources do not overwrite each other.
      fs::copy_file(f, dir.file("eml/" + fs::path(source).parent_path().filename().string() +
                                "-" + fs::path(f).filename().string() + ".eml"));
    }
  }
  std::string gmimeRead = ReadEach(dir.file("eml"), true, false);
  ASSERT_GT(gmimeRead.size(), 1000u);
  // Without kept data, the fast reading must equal the GMime one. With data kept, both readings
  // must agree, including each attachment's data size.
  EXPECT_EQ(ReadEach(dir.file("eml"), false, false), gmimeRead);
  EXPECT_EQ(ReadEach(dir.file("eml"), false, true), ReadEach(dir.file("eml"), true, true));
}

// Plain text messages the MIME parser can be skipped for (plain_message.h), and near
// misses that must go to it: either way both readings agree.
TEST(MailReaderPaths, PlainTextMessagesReadAsGMimeReadsThem) {
  GMimeSession gmime;
  const std::string kDate = "Date: Mon, 01 Jan 2024 00:00:00 +0000\n";
  const std::string kFrom = "From: Sender 5 <sender5@example.org>\n";
  // Plain messages and near misses: encoded words, folded and repeated headers, CR LF, raw UTF-8,
  // odd or impossible dates, non-plain content types, dispositions and a base64 transfer encoding.
  const std::string cases[] = {
      "Subject: hi\n" + kFrom + kDate + "\nhello\n",
      "Subject: hi\nFrom: a@b.org\n\nhello\n",
      "Subject: hi\nFrom: A_B+c.d@Mail.Example.ORG\n\nhello\n",
      "Subject: hi\nFrom: John  Doe <j@x.org>\n\nhello\n",
      "Subject: hi\nFrom: John Doe  <j@x.org>\n\nhello\n",
      "Subject: hi\nFrom: J.Q. Public <j@x.org>\n\nhello\n",
      "Subject: hi\nFrom: \"Doe, John\" <j@x.org>\n\nhello\n",
      "Subject: hi\nFrom: a@xn--bcher-kva.example\n\nhello\n",
      "Subject: hi\nFrom: <a@b.org>\n\nhello\n",
      "Subject: hi\nFrom: a@b.org, c@d.org\n\nhello\n",
      "Subject: hi\nFrom: a..b@c.org\n\nhello\n",
      "Subject: hi\nFrom:\n\nhello\n",
      "Subject: =?utf-8?q?caf=C3=A9?=\n\nhello\n",
      "Subject:   two  spaces   inside  \n\nhello\n",
      "Subject:\nFrom: a@b.org\n\nhello\n",
      "Subject: " + std::string(5000, 'x') + "\n\nhello\n",
      "Subject: a\nSubject: b\n\nhello\n",
      "Subject: folded\n subject\n\nhello\n",
      "Received: from x\n by y\nSubject: after a folded header\n\nhello\n",
      "Subject: crlf\r\nFrom: a@b.org\r\n\r\nhello\r\n",
      "Subject: tab\there\n\nhello\n",
      "Subject: caf\xc3\xa9\n\nhello\n",
      "X_Odd: name\nSubject: hi\n\nhello\n",
      "From sender@example.org Mon Jan  1 00:00:00 2024\nSubject: hi\n\nhello\n",
      "Subject: no body\n\n",
      "Subject: no blank line\n",
      "\nonly a body\n",
      "Date: 1 Jan 2024 00:00:00 +0000\n\nhello\n",
      "Date: Tue, 29 Feb 2000 23:59:59 -1200\n\nhello\n",
      "Date: Fri, 13 Dec 2030 10:11:12 +0530\n\nhello\n",
      "Date: Sun, 01 Jan 2024 00:00:00 +0000\n\nhello\n",
      "Date: Mon, 31 Feb 2024 00:00:00 +0000\n\nhello\n",
      "Date: Mon, 01 Jan 2024 00:00:00 GMT\n\nhello\n",
      "Date: Mon, 01 Jan 1969 00:00:00 +0000\n\nhello\n",
      "Date: Mon, 01 Jan 2024 24:00:00 +0000\n\nhello\n",
      "Date:\n\nhello\n",
      "Content-Type: text/plain; charset=utf-8\n\nhello\n",
      "Content-Type: TEXT/PLAIN;CHARSET=\"us-ascii\"\n\nhello\n",
      "Content-Type: text/plain; format=flowed; delsp=yes\n\nhello\n",
      "Content-Type: text/plain; name=\"notes.txt\"\n\nhello\n",
      "Content-Type: text/plain; NAME*=utf-8''n.txt\n\nhello\n",
      "Content-Type: text/plainx\n\nhello\n",
      "Content-Type: text/html\n\n<p>hello</p>\n",
      "Content-Type: application/pdf\n\n%PDF\n",
      "Content-Type: multipart/mixed; boundary=b\n\n--b\n\nx\n--b--\n",
      "Content-Disposition: attachment\n\nhello\n",
      "Content-Disposition: inline; filename=a.txt\n\nhello\n",
      "Content-Transfer-Encoding: base64\nSubject: b64 text\n\naGVsbG8K\n",
  };
  TempDir dir;
  for (size_t i = 0; i < std::size(cases); ++i) {
    // Numbers 100 to 147 keep every file name the same width.
    dir.write("eml/" + std::to_string(100 + i) + ".eml", cases[i]);
  }
  std::string gmimeRead = ReadEach(dir.file("eml"), true, false);
  EXPECT_EQ(ReadEach(dir.file("eml"), false, false), gmimeRead);
  // 1704067200 is the Unix time of Mon, 01 Jan 2024 00:00:00 +0000. The first case's date is
  // therefore parsed to that time and its From kept whole.
  EXPECT_NE(
      gmimeRead.find(
          "[hi|Sender 5 <sender5@example.org>|Mon, 01 Jan 2024 00:00:00 +0000|1704067200]"),
      std::string::npos);
}

// The fast paths against Python's email package: every attachment's decoded size and
// SHA-256 of the real test mail both read alike.
TEST(MailReaderPaths, RealMailDigestsMatchPythonsDecoding) {
  GMimeSession gmime;
  std::vector<std::string> files = Usable(FilesIn(kPythonMail, "msg_"));
  for (const std::string& f : Usable(FilesIn(std::string(kEnmimeMail) + "/mail"))) {
    files.push_back(f);
  }
  TempDir dir;
  fs::create_directories(dir.file("eml"));
  for (size_t i = 0; i < files.size(); ++i) {
    // 10000 + i keeps every name five digits wide while i stays below 90000.
    std::string name = std::to_string(10000 + i) + ".eml";  // read in this order
    fs::copy_file(files[i], dir.file("eml/") + name);
  }
  // Numbers messages from 1 in reading order and writes one tab-separated line per attachment:
  // message number, size, SHA-256 and name. This is the form PythonExpected("digests", files) is
  // compared with.
  class Lines : public MessageVisitor {
   public:
    bool Message(const std::string&, uint64_t, MailMessage* m) override {
      ++note;
      for (const MailAttachment& a : m->attachments) {
        text += std::to_string(note) + "\t" + std::to_string(a.fileSize) + "\t" +
                Sha256Hex(a.digest) + "\t" + a.name + "\n";
      }
      return true;
    }
    int note = 0;
    std::string text;
  } ours;
  ReadMailbox(OnlyMailbox(dir.file("eml")), PartReadOptions(), &ours);
  // Each copied file must be read as exactly one message.
  ASSERT_EQ(ours.note, static_cast<int>(files.size()));
  EXPECT_EQ(ours.text, PythonExpected("digests", files));
  // A minimum size guards against both sides being empty and comparing equal.
  EXPECT_GT(ours.text.size(), 1000u);
}

std::string GMimeDecoded(const std::string& in) {
  // Room for the most bytes base64 can give for in, at three per four characters, plus three. For
  // example, 8 characters give 6 + 3 = 9 bytes. Zero state and save start a fresh decoder, and the
  // resize keeps only what was written.
  std::string out(in.size() / 4 * 3 + 3, '\0');
  int state = 0;
  guint32 save = 0;
  out.resize(g_mime_encoding_base64_decode_step(
      reinterpret_cast<const unsigned char*>(in.data()), in.size(),
      reinterpret_cast<unsigned char*>(out.data()), &state, &save));
  return out;
}

TEST(MailReaderPaths, TheFastDecoderTakesOnlyWhatItDecodesAsGMimeDoes) {
  GMimeSession gmime;
  struct Case {
    std::string body;
    // clean tells whether DecodeCleanBase64 is expected to accept the body. Only accepted bodies
    // are compared with GMime.
    bool clean;
  } cases[] = {
      {"", true},
      {"QUJD\n", true},
      {"QUJDRA==\n", true},
      {"QUJDREU=\r\n", true},
      {"QU JD\tRE\x80VG\n-\n", true},  // bytes outside the alphabet are skipped, as by GMime
      {"QUJDRA=\n=\n\n", true},        // padding split by a line break
      {"QUJDRA", false},               // the last group cut short
      {"QUJDRA=", false},
      {"QUJD=REVG\n", false},  // '=' in the middle
      {"QUI=QUI=\n", false},   // two padded groups
      {"Q===", false},
      {"=QUJD", false},
      {"QUJDRA==X", false},  // characters after the padding
  };
  // Fed in pieces of every size, across groups and line ends, it decodes as when fed whole.
  std::string lines;
  // kLine is 76 characters long. Even i gives all 76 with LF, and odd i the first 72 with CR LF.
  // After them come a line of 64 '/' and a padded final group.
  const std::string kLine =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/ABCDEFGHIJKL";
  for (int i = 0; i < 5; ++i)
    lines += kLine.substr(0, 76 - i % 2 * 4) + (i % 2 ? "\r\n" : "\n");
  lines += std::string(64, '/') + "\n";
  lines += "QUJDRA==\n";
  // Piece sizes from 1 to 80 put a split at every position inside groups and line ends.
  for (size_t piece = 1; piece <= 80; ++piece) {
    CleanBase64Decoder decoder(piece % 2 == 0);  // vector instructions (if any) or tables
    std::string out;
    for (size_t at = 0; at < lines.size(); at += piece) {
      // Pieces of one buffer, so that a read past a piece's end would be seen.
      size_t size = std::min(piece, lines.size() - at);
      // A piece of size characters, plus up to three carried from the last piece, decodes to at
      // most size + 3 bytes.
      std::string decoded(size + 3, '\0');
      decoded.resize(decoder.Step(lines.data() + at, size,
                                  reinterpret_cast<unsigned char*>(decoded.data())));
      out += decoded;
    }
    // Finish is true when no partial group was left over after the last piece.
    EXPECT_TRUE(decoder.Finish()) << "pieces of " << piece;
    EXPECT_EQ(out, GMimeDecoded(lines)) << "pieces of " << piece;
  }
  for (const Case& c : cases) {
    std::string fast;
    // The return value says whether the body was taken as clean. Rejected bodies are not compared,
    // since the fast decoder does not claim them.
    EXPECT_EQ(DecodeCleanBase64(c.body, &fast), c.clean) << c.body;
    if (c.clean) {
      EXPECT_EQ(fast, GMimeDecoded(c.body)) << c.body;
    }
  }
}

}  // namespace
