// zdx list, end to end: the exact listing of a small database holding every kind of note
// and item the runtime can hand back, including damage.
#include <gtest/gtest.h>

#include <filesystem>

#include "runtime/rt.h"
#include "tests/support/run_binary.h"
#include "tests/support/temp_dir.h"
#include "tests/zdx/zdx_run.h"
#include "tools/zdxwriter.h"

namespace {

// Fetches the runtime's own message for a status, so the expected listing does not depend on a
// copied string.
std::string StatusText(RtStatus status) {
  char text[256] = {};
  RtStatusText(status, text, sizeof text);
  return text;
}

// Note 1: two attachments (one sparse, one with real bytes); 2: a design note with an
// attachment (not selected); 3: only a $FILE item of another type; 4: damaged; 5: an
// attachment whose object is missing and a 3 GB sparse one; 6: a document without $FILE.
void WriteSample(const std::string& path) {
  std::string error;
  // ZdxWriter writes notes, items and objects directly. The sample can therefore hold shapes
  // attach never makes: sparse objects (nullptr data), a reference to object 999 that does not
  // exist, and an item written with AddAttachmentItemDeclared.
  auto w = ZdxWriter::Create(path, &error);
  ASSERT_TRUE(w) << error;
  uint32_t note = 0, object = 0;
  ASSERT_TRUE(w->AddNote(1, &note));
  // Giving the length keeps the embedded NUL byte; a bare literal would stop at it.
  ASSERT_TRUE(w->AddRawItem(note, "Subject", std::string("\x01\x00Hello", 7)));
  ASSERT_TRUE(w->AddObject(0, 6789, nullptr, &object));
  ASSERT_TRUE(w->AddAttachmentItem(note, "report.pdf", object, 12345, 2, 1600000000));
  ASSERT_TRUE(w->AddObject(0, 100, std::string(100, 'x').data(), &object));
  ASSERT_TRUE(w->AddAttachmentItem(note, "notes.txt", object, 100, 0, 1600000000));

  ASSERT_TRUE(w->AddNote(8, &note));
  ASSERT_TRUE(w->AddObject(0, 5000, nullptr, &object));
  ASSERT_TRUE(w->AddAttachmentItem(note, "design.gif", object, 5000, 0, 1600000000));

  ASSERT_TRUE(w->AddNote(1, &note));
  ASSERT_TRUE(w->AddRawItem(note, "$FILE", std::string("\x07\x00winmail.dat", 13)));

  ASSERT_TRUE(w->AddNote(1, &note));
  ASSERT_TRUE(w->AddAttachmentItemDeclared(note, "cut.pdf", 50, object, 10, 2, 1600000000));

  ASSERT_TRUE(w->AddNote(1, &note));
  // 999 is passed as the object id without any AddObject call, so the listing must report the
  // object as missing. The newline in the name must print as \x0a.
  ASSERT_TRUE(w->AddAttachmentItem(note, "line\nbreak.doc", 999, 1000, 2, 1600000000));
  // Both 3221225472 and 4000000000 exceed the signed 32-bit range, so they test that sizes are not
  // handled as signed 32-bit values.
  ASSERT_TRUE(w->AddObject(0, 3221225472u, nullptr, &object));
  ASSERT_TRUE(w->AddAttachmentItem(note, "big.iso", object, 4000000000u, 1, 1600000000));

  ASSERT_TRUE(w->AddNote(1, &note));
  ASSERT_TRUE(w->AddRawItem(note, "Subject", std::string("\x01\x00No files", 10)));
  ASSERT_TRUE(w->Close()) << w->error();
}

TEST(List, ShowsWhatTheEstimatorSeesIncludingDamage) {
  TempDir dir;
  const std::string db = dir.file("sample.zdx");
  WriteSample(db);
  // ASSERTs inside WriteSample return only from that helper, so the test stops here if any of them
  // failed.
  ASSERT_FALSE(HasFatalFailure());
  RunResult r = Zdx({"list", db});
  ASSERT_EQ(r.exitCode, 0) << r.err;

  uint64_t fileBytes = std::filesystem::file_size(db);
  // All three sparse objects count in the database size, design.gif's included, even though its
  // class-8 note is not listed.
  uint64_t sparseBytes = 6789ull + 5000 + 3221225472ull;
  // Documents are notes 1, 3, 4 and 5: not design note 2, nor note 6 without $FILE. The stored
  // total 6789 + 100 + 3221225472 = 3221232361 leaves out the missing object.
  std::string expected =
      "Database: " + db + "\n" +
      "Database size: " + std::to_string((fileBytes + sparseBytes) / 1024) + " KB (file " +
      std::to_string(fileBytes / 1024) + " KB, sparse objects " +
      std::to_string(sparseBytes / 1024) + " KB)\n" +
      "\n"
      "    Note     File size   Stored size      Stored  Compression             Name\n"
      "       1         12345          6789      6.6 KB  LZ1                     report.pdf\n"
      "       1           100           100       100 B  None                    notes.txt\n"
      "       3  $FILE item of type 7, not an attachment\n"
      "       4  damaged note (0x107: " +
      StatusText(RT_ERR_NOTE_DAMAGED) +
      ")\n"
      "       5          1000       missing           -  LZ1                     "
      "line\\x0abreak.doc  [object 999 missing]\n"
      "       5    4000000000    3221225472      3.0 GB  Huffman                 big.iso\n"
      "\n"
      "4 documents, 4 attachments, 3221232361 bytes stored (3.0 GB); 1 damaged note; "
      "1 missing object\n";
  // The whole output is compared byte for byte, so column widths and note order are part of the
  // check.
  EXPECT_EQ(r.out, expected);
  EXPECT_EQ(r.err, "");
}

TEST(List, EmptyDatabaseAndDatabasesThatCannotBeRead) {
  TempDir dir;
  const std::string empty = dir.file("empty.zdx");
  ASSERT_EQ(Zdx({"create", empty}).exitCode, 0);
  RunResult r = Zdx({"list", empty});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // An empty database still prints the summary with zero counts, but no column header.
  EXPECT_NE(r.out.find("\n\n0 documents, 0 attachments, 0 bytes stored (0 B)\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("Note"), std::string::npos);

  dir.write("broken.zdx", "not a database at all");
  struct Case {
    std::string path;
    RtError status;
  };
  for (const Case& c : {Case{dir.file("broken.zdx"), RT_ERR_NOT_ZDX},
                        Case{dir.file("absent.zdx"), RT_ERR_NOT_FOUND},
                        Case{dir.path().string(), RT_ERR_IS_DIRECTORY}}) {
    SCOPED_TRACE(c.path);
    RunResult bad = Zdx({"list", c.path});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_EQ(bad.out, "");
    char number[16];
    // Formats the status as 0x followed by lowercase hex, the form the listing uses for 0x107.
    std::snprintf(number, sizeof number, "0x%x", c.status);
    EXPECT_NE(bad.err.find(number), std::string::npos) << bad.err;
  }
}

// A relative path is the user's, not the data directory's.
TEST(List, RelativePathIsTakenFromTheCurrentDirectory) {
  TempDir work, data;
  ASSERT_EQ(Zdx({"create", work.file("here.zdx")}).exitCode, 0);
  RunSpec spec;
  spec.args = {"list", "here.zdx"};
  spec.cwd = work.path().string();
  // The data directory points elsewhere, yet the relative path must resolve from cwd. The header
  // must echo the path as typed.
  spec.env = {{"ZDX_DATA_DIR", data.path().string()}, {"ZDX_LOG", "-"}};
  RunResult r = RunZdx(spec);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // rfind with position 0 only matches at the start, so this is a prefix check.
  EXPECT_EQ(r.out.rfind("Database: here.zdx\n", 0), 0u) << r.out;
}

TEST(List, FailedOutputIsAFailure) {
  TempDir dir;
  ASSERT_EQ(Zdx({"create", dir.file("a.zdx")}).exitCode, 0);
  RunSpec spec;
  spec.args = {"list", dir.file("a.zdx")};
  // With stdout closed, the tool must detect the failed write, exit 1 and name standard output in
  // its error.
  spec.closeStdout = true;
  RunResult r = RunZdx(spec);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("standard output"), std::string::npos) << r.err;
}

}  // namespace
