// The ZDX writer: refusals, appending to an existing file, transactions, compression.
#include "tools/zdxwriter.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "runtime/rt.h"
#include "tests/runtime/runtime_session.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zdx_fixture.h"

namespace {

// Decodes raw deflate data: window bits of -15 mean no zlib header or trailer. The fixed 1 MiB
// buffer (1048576 bytes) must hold the whole result, or inflate stops short of Z_STREAM_END and
// the expectation fails.
std::string Inflate(const std::string& in) {
  z_stream z{};
  EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
  std::string out(1 << 20, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
  // Trims the buffer to the bytes actually produced.
  out.resize(z.total_out);
  inflateEnd(&z);
  return out;
}

TEST(ZdxWriter, RefusesToOverwriteOrToOpenWhatIsNotZdx) {
  TempDir dir;
  dir.write("existing.zdx", "keep me");
  std::string error;
  // Create refuses a path that already exists, names that path in the error, and leaves the file
  // as it was.
  EXPECT_EQ(ZdxWriter::Create(dir.file("existing.zdx"), &error), nullptr);
  EXPECT_NE(error.find("existing.zdx"), std::string::npos);
  EXPECT_EQ(dir.read("existing.zdx"), "keep me");

  error.clear();
  // Open reads the file and rejects anything that is not in the ZDX format.
  EXPECT_EQ(ZdxWriter::Open(dir.file("existing.zdx"), &error), nullptr);
  EXPECT_NE(error.find("not a ZDX database"), std::string::npos) << error;
  // Create also fails when the parent directories do not exist.
  EXPECT_EQ(ZdxWriter::Create(dir.file("no/such/dir/x.zdx"), &error), nullptr);
}

TEST(ZdxWriter, RefusesObjectsAndNamesTheFormatCannotHold) {
  TempDir dir;
  std::string error;
  auto w = ZdxWriter::Create(dir.file("x.zdx"), &error);
  ASSERT_NE(w, nullptr) << error;
  uint32_t note = 0, object = 0;
  ASSERT_TRUE(w->AddNote(1, &note));
  char byte = 0;  // never read: the size is refused first
  // A real object of this size is refused, and the error mentions sparse objects.
  EXPECT_FALSE(w->AddObject(0, 2000000000u, &byte, &object));
  EXPECT_NE(w->error().find("sparse"), std::string::npos) << w->error();
  // With no data pointer the object is sparse, so even the largest uint32_t size is accepted.
  EXPECT_TRUE(w->AddObject(0, 4294967295u, nullptr, &object));  // sparse: any size
  EXPECT_FALSE(w->AddAttachmentItem(note, std::string(70000, 'n'), object, 1, 0, 0));
  // Close still succeeds after the refusals, so a refused call does not spoil the writer.
  EXPECT_TRUE(w->Close());
}

class ZdxWriterRoundTrip : public RuntimeSession {};

TEST_F(ZdxWriterRoundTrip, OpenAppendsAfterExistingIdsAndUnclosedWritersKeepNothing) {
  // The fixture holds notes 1 and 2 and one attachment object, so an appending writer must hand
  // out note 3 and object 2.
  ASSERT_TRUE(MakeZdx(At("db.zdx"), {Note({File("a", 1, 1)}), Note({})}));
  std::string error;
  {
    auto w = ZdxWriter::Open(At("db.zdx"), &error);
    ASSERT_NE(w, nullptr) << error;
    uint32_t note = 0, object = 0;
    ASSERT_TRUE(w->AddNote(1, &note));
    EXPECT_EQ(note, 3u);
    ASSERT_TRUE(w->AddObject(0, 10, nullptr, &object));
    EXPECT_EQ(object, 2u);
    ASSERT_TRUE(w->AddAttachmentItem(note, "b", object, 1, 0, 0));
    // Both items point at the same object; the read-back below checks that the second one is "c".
    ASSERT_TRUE(w->AddAttachmentItem(note, "c", object, 1, 0, 0));
    ASSERT_TRUE(w->Close());
  }
  {
    auto w = ZdxWriter::Open(At("db.zdx"), &error);
    ASSERT_NE(w, nullptr) << error;
    uint32_t note = 0;
    ASSERT_TRUE(w->AddNote(1, &note));
    ASSERT_TRUE(w->AddAttachmentItem(note, "lost", 1, 1, 0, 0));
  }  // not closed: rolled back

  RtHandle db = 0;
  // The relative name resolves inside the scratch directory that RuntimeSession sets as
  // ZDX_DATA_DIR.
  ASSERT_EQ(RtDbOpenEx("db.zdx", 4, &db), 0);
  RtHandle n = 0;
  EXPECT_EQ(RtNoteOpen(db, 4, 0x03000001, &n), RT_ERR_NOTE_NOT_FOUND);
  ASSERT_EQ(RtNoteOpen(db, 3, 0x03000001, &n), 0);
  RtBlockId item{}, value{};
  uint32_t length = 0;
  ASSERT_EQ(RtItemFirst(n, "$FILE", 5, &item, nullptr, &value, &length), 0);
  ASSERT_EQ(RtItemNext(n, item, "$FILE", 5, &item, nullptr, &value, &length), 0);
  // The locked block must be unlocked, and the note and database closed, before TearDown counts
  // open handles.
  const char* p = static_cast<const char*>(RtBlockLock(value.pool));
  EXPECT_EQ(std::string(p + 26, length - 26), "c");  // second item of the note
  RtBlockUnlock(value.pool);
  RtNoteClose(n);
  RtDbClose(db);
}

TEST(ZdxCompress, EveryCodeRoundTripsAndUnknownCodesAreRefused) {
  std::string data;
  // Fifty distinct lines repeat 400 times, each block being 10×18 + 40×19 = 940 bytes, 376000
  // bytes in all, which fits Inflate's buffer.
  for (int i = 0; i < 20000; ++i) data += "attachment line " + std::to_string(i % 50) + "\n";
  std::string out;
  // With the NONE code the output equals the input.
  ASSERT_TRUE(ZdxCompress(data, ZDX_COMPRESSION_NONE, &out));
  EXPECT_EQ(out, data);
  std::string huffman, lz;
  for (uint16_t code :
       {ZDX_COMPRESSION_HUFFMAN, ZDX_COMPRESSION_LZ1, ZDX_COMPRESSION_HUFFMAN_LZ1}) {
    ASSERT_TRUE(ZdxCompress(data, code, &out)) << code;
    // Every other code must produce raw deflate that Inflate decodes back to the input.
    EXPECT_EQ(Inflate(out), data) << code;
    (code == ZDX_COMPRESSION_LZ1 ? lz : huffman) = out;
  }
  EXPECT_LT(lz.size(), huffman.size());  // LZ1 finds the repeats, Huffman alone cannot
  // Code 9 is not a known compression and is refused.
  EXPECT_FALSE(ZdxCompress(data, 9, &out));
  // Empty input is accepted.
  EXPECT_TRUE(ZdxCompress("", ZDX_COMPRESSION_LZ1, &out));
}

}  // namespace
