// zdx stat, end to end: the exact counts and sizes of a database holding duplicates,
// several compression types, a damaged note and a missing object; and its failures.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/temp_dir.h"
#include "tests/zdx/zdx_run.h"
#include "tools/zdxwriter.h"

namespace {

// Note 1: report.pdf (sparse, 2 MB stored, LZ1) and notes.txt (100 bytes, None);
// note 2: report.pdf again (a duplicate) and a $FILE of another type; note 3: damaged;
// note 4: an attachment whose object is missing; note 5: a design note (not selected).
void WriteSample(const std::string& path) {
  std::string error;
  auto w = ZdxWriter::Create(path, &error);
  ASSERT_TRUE(w) << error;
  uint32_t note = 0, sparse = 0, small = 0;
  ASSERT_TRUE(w->AddNote(1, &note));
  ASSERT_TRUE(w->AddObject(0, 2097152, nullptr, &sparse));
  ASSERT_TRUE(w->AddAttachmentItem(note, "report.pdf", sparse, 3000000, 2, 1600000000));
  ASSERT_TRUE(w->AddObject(0, 100, std::string(100, 'x').data(), &small));
  ASSERT_TRUE(w->AddAttachmentItem(note, "notes.txt", small, 100, 0, 1600000000));

  ASSERT_TRUE(w->AddNote(1, &note));
  ASSERT_TRUE(w->AddAttachmentItem(note, "report.pdf", sparse, 3000000, 2, 1600000000));
  ASSERT_TRUE(w->AddRawItem(note, "$FILE", std::string("\x07\x00winmail.dat", 13)));

  ASSERT_TRUE(w->AddNote(1, &note));
  ASSERT_TRUE(w->AddAttachmentItemDeclared(note, "cut.pdf", 50, small, 10, 2, 1600000000));

  ASSERT_TRUE(w->AddNote(1, &note));
  ASSERT_TRUE(w->AddAttachmentItem(note, "gone.doc", 999, 1000, 1, 1600000000));

  ASSERT_TRUE(w->AddNote(8, &note));
  ASSERT_TRUE(w->AddAttachmentItem(note, "design.gif", small, 100, 0, 1600000000));
  ASSERT_TRUE(w->Close()) << w->error();
}

TEST(Stat, CountsAndSizesAsTheEstimatorSeesThem) {
  TempDir dir;
  const std::string db = dir.file("sample.zdx");
  WriteSample(db);
  ASSERT_FALSE(HasFatalFailure());
  RunResult r = Zdx({"stat", db});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");

  // The database size: the file plus 2048 KB of sparse objects, in MB to one decimal.
  uint64_t fileKb = std::filesystem::file_size(db) / 1024;
  uint64_t tenths = ((fileKb + 2048) * 10 + 512) / 1024;
  std::string size = std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " MB";
  std::string expected =
      "Database:             " + db + "\n" + "Size:                 " + size + " (file " +
      std::to_string(fileKb) + ".0 KB, sparse objects 2.0 MB)\n" +
      "Documents:            4 with $FILE items\n"
      "Attachments:          3\n"
      "Duplicates:           1, 2.0 MB stored\n"
      "File size:            5.7 MB (6000100 bytes)\n"
      "Stored size:          4.0 MB (4194404 bytes)\n"
      "Largest stored:       2.0 MB (2097152 bytes)\n"
      "Compression:          None 1, LZ1 2\n"
      "Not counted:          1 damaged note(s), 1 attachment(s) with a missing object, "
      "1 $FILE item(s) of another type\n";
  EXPECT_EQ(r.out, expected);
}

// Two names that agree in their first 255 bytes and two that agree up to a NUL are the
// same attachment to the estimator, which keeps names in that form; stat must agree.
TEST(Stat, DuplicatesAreTheEstimatorsDuplicates) {
  TempDir dir;
  const std::string db = dir.file("names.zdx");
  {
    std::string error;
    auto w = ZdxWriter::Create(db, &error);
    ASSERT_TRUE(w) << error;
    uint32_t note = 0, object = 0;
    ASSERT_TRUE(w->AddNote(1, &note));
    ASSERT_TRUE(w->AddObject(0, 4096, nullptr, &object));
    const std::string prefix(255, 'n');
    ASSERT_TRUE(w->AddAttachmentItem(note, prefix + "-first", object, 9000, 0, 0));
    ASSERT_TRUE(w->AddAttachmentItem(note, prefix + "-other", object, 9000, 0, 0));
    ASSERT_TRUE(w->AddAttachmentItem(note, std::string("a\0b.txt", 7), object, 9000, 0, 0));
    ASSERT_TRUE(w->AddAttachmentItem(note, std::string("a\0c.txt", 7), object, 9000, 0, 0));
    ASSERT_TRUE(w->Close()) << w->error();
  }
  RunResult stat = Zdx({"stat", db});
  ASSERT_EQ(stat.exitCode, 0) << stat.err;
  EXPECT_NE(stat.out.find("Duplicates:           2, 8.0 KB stored\n"), std::string::npos)
      << stat.out;

  RunSpec spec;
  spec.args = {db, "-Z"};
  RunResult scan = RunVelkest(spec);
  ASSERT_EQ(scan.exitCode, 0) << scan.err;
  EXPECT_NE(scan.out.find("     Total Duplicate Attachments found:                 2"),
            std::string::npos)
      << scan.out;
}

TEST(Stat, RefusesWhatIsNotAZdxDatabase) {
  TempDir dir;
  dir.write("plain.zdx", "not a database");
  RunResult notZdx = Zdx({"stat", dir.file("plain.zdx")});
  EXPECT_EQ(notZdx.exitCode, 1);
  EXPECT_EQ(notZdx.out, "");
  EXPECT_EQ(notZdx.err.rfind("zdx stat: " + dir.file("plain.zdx") + ": ", 0), 0u) << notZdx.err;

  RunResult missing = Zdx({"stat", dir.file("missing.zdx")});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_FALSE(std::filesystem::exists(dir.file("missing.zdx")));
}

}  // namespace
