// The entry codec: the rule that makes an entry's name and key, and packed entries that
// come back as they went in, whatever their name, digest and alignment.
#include "estimate/entry_codec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/entry_builder.h"

namespace {

TEST(EntryCodec, NameIsKeptUpToItsFirstNulAndAtMost255Bytes) {
  struct Case {
    std::string stored;  // the bytes behind the descriptor
    size_t available;    // of them, the ones the value holds
    std::string kept;
  };
  const Case cases[] = {
      {"report.pdf", 10, "report.pdf"},
      {"report.pdf", 6, "report"},  // the value ends before the name does
      {std::string("a\0b.txt", 7), 7, "a"},
      {"", 0, ""},
      {std::string(300, 'n'), 300, std::string(255, 'n')},
      {std::string(255, 'm'), 255, std::string(255, 'm')},
  };
  for (const Case& c : cases) {
    AttachmentEntry entry{};
    setEntryName(&entry, c.stored.data(), c.available);
    EXPECT_EQ(std::string(entry.name), c.kept) << c.stored.size() << " " << c.available;
    EXPECT_EQ(entryNameBytes(entry), c.kept.size());
  }
}

TEST(EntryCodec, KeyIsNameLengthPlusFileSizeWrapping) {
  AttachmentEntry entry{};
  setEntrySizes(&entry, 300, 0xFFFFFFF0u, 77, 2);
  EXPECT_EQ(entry.key, 300u - 16u);
  EXPECT_EQ(entry.nameLength, 300u);
  EXPECT_EQ(entry.storedSize, 77u);
  EXPECT_EQ(entry.compressionType, 2);
}

// Packed one after another at an odd offset, each entry comes back field for field.
TEST(EntryCodec, PackedEntriesComeBackAsTheyWentIn) {
  std::vector<AttachmentEntry> entries = {
      TestEntry("a.pdf", 5000, 4000, 1, 3),
      TestEntry("", 0, 0),
      TestEntry(std::string(255, 'x'), 0xFFFFFFFFu, 0xFFFFFFFEu, 0xFFFF, 0xFFFFFFFFu),
      TestEntry("by content.bin", 12, 34, 3),
  };
  entries[3].hasDigest = true;
  for (uint32_t i = 0; i < DIGEST_BYTES; ++i)
    entries[3].digest[i] = static_cast<uint8_t>(i * 7);
  entries.push_back(entries[3]);
  entries.back().name[0] = '\0';  // a digest and no name

  std::vector<char> bytes(1);  // the first entry starts unaligned
  for (const AttachmentEntry& e : entries) {
    const uint32_t nameBytes = entryNameBytes(e);
    const size_t at = bytes.size();
    bytes.resize(at + packedEntryBytes(nameBytes, e.hasDigest));
    EXPECT_EQ(packEntry(e, nameBytes, bytes.data() + at), bytes.size() - at);
    EXPECT_EQ((bytes.size() - at) % 4, 0u);
  }
  size_t at = 1;
  for (const AttachmentEntry& e : entries) {
    AttachmentEntry back{};
    std::memset(back.name, 'z', sizeof back.name);
    at += unpackEntry(bytes.data() + at, &back);
    EXPECT_STREQ(back.name, e.name);
    EXPECT_EQ(back.key, e.key);
    EXPECT_EQ(back.nameLength, e.nameLength);
    EXPECT_EQ(back.fileSize, e.fileSize);
    EXPECT_EQ(back.storedSize, e.storedSize);
    EXPECT_EQ(back.compressionType, e.compressionType);
    EXPECT_EQ(back.refCount, e.refCount);
    EXPECT_EQ(back.hasDigest, e.hasDigest);
    if (e.hasDigest) {
      EXPECT_EQ(std::memcmp(back.digest, e.digest, DIGEST_BYTES), 0);
    }
  }
  EXPECT_EQ(at, bytes.size());
}

}  // namespace
