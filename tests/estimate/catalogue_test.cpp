// The attachment catalogue: what counts as the same attachment, reference counts, the
// walk order, release, and insertion of a large catalogue in key order.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "estimate/records.h"
#include "tests/support/entry_builder.h"
#include "tests/support/estimate_state.h"

namespace {

AttachmentEntry attachment(const char* name, uint32_t fileSize, uint32_t storedSize) {
  return TestEntry(name, fileSize, storedSize);
}

// Holds a copy of each field the walk hands over, with the name copied into a std::string.
struct Listed {
  uint32_t key;
  std::string name;
  uint32_t fileSize;
  uint32_t storedSize;
  uint16_t compressionType;
  uint32_t refCount;
};
// Mode 3 lists entries; mode 2 visits nothing, as WalkWithoutVerboseVisitsNothing shows.
std::vector<Listed> walk(const DatabaseEstimate& record, uint32_t mode = 3) {
  std::vector<Listed> listed;
  catalogueWalk(record.catalogue, mode, [&](const AttachmentEntry& e) {
    listed.push_back({e.key, e.name, e.fileSize, e.storedSize, e.compressionType, e.refCount});
  });
  return listed;
}

class Catalogue : public ::testing::Test, protected EstimateState {};

// The key is the name length plus the file size. "a.doc" gives 5 + 100 = 105, and "bb.doc" gives 6
// + 99 = 105. declaredLonger also gives 9 + 96 = 105. An equal key alone therefore does not make
// two entries the same attachment.
TEST_F(Catalogue, SameAttachmentNeedsEveryFieldEqual) {
  struct Case {
    const char* why;
    AttachmentEntry first;
    AttachmentEntry second;
    bool same;
  };
  AttachmentEntry declaredLonger = attachment("a.doc", 100, 60);
  declaredLonger.nameLength = 9;  // declared length differs, key kept equal
  declaredLonger.fileSize = 96;
  const Case cases[] = {
      {"identical", attachment("a.doc", 100, 60), attachment("a.doc", 100, 60), true},
      {"same key, another attachment", attachment("a.doc", 100, 60),
       attachment("bb.doc", 99, 60), false},
      {"other stored size", attachment("a.doc", 100, 60), attachment("a.doc", 100, 61), false},
      {"case differs", attachment("a.doc", 100, 60), attachment("A.doc", 100, 60), false},
      {"declared length differs", attachment("a.doc", 100, 60), declaredLonger, false},
  };
  // Resets per case so the catalogue and counters start empty. candidateCount counts both calls
  // whether or not the second is a duplicate.
  for (const Case& c : cases) {
    resetEstimateState();
    count(database, c.first, false);
    count(database, c.second, false);
    EXPECT_EQ(database.catalogue.size(), c.same ? 1u : 2u) << c.why;
    EXPECT_EQ(database.duplicateCount, c.same ? 1u : 0u) << c.why;
    EXPECT_EQ(database.candidateCount, 2u) << c.why;
  }
}

// Keys are 2+3=5, 1+2=3, 2+6=8 and 1+4=5. The walk goes by ascending key, and of the two key-5
// entries the later "x" comes first. The repeated "k5" only raises that entry's refCount to 2.
TEST_F(Catalogue, WalkIsAscendingKeyNewestFirstAmongEqualKeys) {
  count(database, attachment("k5", 3, 10), false);  // key 5, first
  count(database, attachment("k", 2, 10), false);   // key 3
  count(database, attachment("k8", 6, 10), false);  // key 8
  count(database, attachment("x", 4, 10), false);   // key 5, second
  count(database, attachment("k5", 3, 10), false);  // duplicate of first
  const std::vector<Listed> listed = walk(database);
  ASSERT_EQ(listed.size(), 4u);
  EXPECT_EQ(listed[0].name, "k");
  EXPECT_EQ(listed[1].name, "x");
  EXPECT_EQ(listed[2].name, "k5");
  EXPECT_EQ(listed[2].refCount, 2u);
  EXPECT_EQ(listed[3].name, "k8");
  EXPECT_EQ(listed[3].key, 8u);
}

TEST_F(Catalogue, WalkHandsOverEveryField) {
  // The key is computed in 32 bits: 255 + 0xFFFFFFF0 = 0x1000000EF, which wraps to 0xEF (239). The
  // full 255-character name survives.
  AttachmentEntry e = attachment(std::string(255, 'n').c_str(), 0xFFFFFFF0u, 1234);
  e.compressionType = 7;
  count(database, e, false);
  const std::vector<Listed> listed = walk(database);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].key, e.key);  // wrapped: 255 + 0xFFFFFFF0
  EXPECT_EQ(listed[0].name, std::string(255, 'n'));
  EXPECT_EQ(listed[0].fileSize, 0xFFFFFFF0u);
  EXPECT_EQ(listed[0].storedSize, 1234u);
  EXPECT_EQ(listed[0].compressionType, 7u);
  EXPECT_EQ(listed[0].refCount, 1u);
}

// database is released and reset after each round, while totals.all keeps counting with true. Its
// refCount ends at 3 with two duplicates. A stored size of 42000 counts as 42000 / 1024 = 41 KB.
// The default row 4 covers 32768 up to 65536, and its count of 3 matches the three calls made with
// true.
TEST_F(Catalogue, RefCountsBelongToTheirRecord) {
  // The same file twice in the first database and once in the second.
  const AttachmentEntry file = attachment("report.pdf", 50000, 42000);
  for (int round = 0; round < 2; ++round) {
    for (int copy = 0; copy < 2 - round; ++copy) {
      count(totals.all, file, true);
      count(database, file, false);
    }
    const std::vector<Listed> local = walk(database);
    ASSERT_EQ(local.size(), 1u);
    EXPECT_EQ(local[0].refCount, round == 0 ? 2u : 1u);
    catalogueRelease(database.catalogue);
    resetEstimate(database);
  }
  const std::vector<Listed> all = walk(totals.all);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].refCount, 3u);
  EXPECT_EQ(totals.all.attachmentCount, 3u);
  EXPECT_EQ(totals.all.duplicateCount, 2u);
  EXPECT_EQ(totals.all.duplicateKb, 2u * 41u);
  EXPECT_EQ(buckets.rows[4].count, 3u);
  EXPECT_EQ(buckets.rows[4].uniqueKb, 41u);
}

// Entries with digests match on the digest alone, despite different names and sizes. Flipping one
// digest bit makes a new entry. An entry without a digest never matches the digest entries, even
// with the same name and sizes. Duplicate kilobytes are 4100 / 1024 = 4 plus 4000 / 1024 = 3.
TEST_F(Catalogue, EntriesWithDigestsAreTheSameExactlyWhenTheirDigestsAre) {
  AttachmentEntry logo = attachment("logo.png", 3000, 4000);
  logo.hasDigest = true;
  memset(logo.digest, 0xab, sizeof logo.digest);
  AttachmentEntry renamed = attachment("image001.png", 2999, 4100);
  renamed.hasDigest = true;
  memcpy(renamed.digest, logo.digest, sizeof logo.digest);
  AttachmentEntry other = logo;
  other.digest[31] ^= 1;
  AttachmentEntry unknown = attachment("logo.png", 3000, 4000);  // same name, no digest

  EXPECT_EQ(count(database, logo, false), CatalogueResult::FirstSeen);
  EXPECT_EQ(count(database, renamed, false), CatalogueResult::Duplicate);
  EXPECT_EQ(count(database, other, false), CatalogueResult::FirstSeen);
  EXPECT_EQ(count(database, unknown, false), CatalogueResult::FirstSeen);
  EXPECT_EQ(count(database, unknown, false), CatalogueResult::Duplicate);
  const std::vector<Listed> listed = walk(database);
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(database.duplicateKb, 4u + 3u);  // each duplicate adds its own stored size
}

TEST_F(Catalogue, WalkWithoutVerboseVisitsNothing) {
  count(database, attachment("a", 1, 1), false);
  EXPECT_TRUE(walk(database, 2).empty());
}

// Releasing an empty catalogue does nothing, and releasing twice is allowed. After resetEstimate
// the same attachment counts as first seen again.
TEST_F(Catalogue, ReleaseEmptiesAndMayRepeat) {
  catalogueRelease(database.catalogue);  // empty: nothing to do
  count(database, attachment("a", 1, 1), false);
  catalogueRelease(database.catalogue);
  catalogueRelease(database.catalogue);
  EXPECT_EQ(database.catalogue.size(), 0u);
  EXPECT_TRUE(walk(database).empty());
  // A released catalogue starts afresh: the same attachment is new again.
  resetEstimate(database);
  count(database, attachment("a", 1, 1), false);
  EXPECT_EQ(database.duplicateCount, 0u);
}

TEST_F(Catalogue, MillionAttachmentsInKeyOrder) {
  // Key-ordered arrival is the worst case of an unbalanced tree; it must stay fast.
  constexpr uint32_t COUNT = 1000000;
  char name[32];
  AttachmentEntry e{};
  for (uint32_t i = 0; i < COUNT; ++i) {
    // "file%07u.dat" is 15 characters, so the key is 15 + i and rises with every insertion.
    snprintf(name, sizeof name, "file%07u.dat", i);
    e = attachment(name, i, 2048);
    count(totals.all, e, true);
  }
  // Every tenth again: duplicates must still be found.
  for (uint32_t i = 0; i < COUNT; i += 10) {
    snprintf(name, sizeof name, "file%07u.dat", i);
    count(totals.all, attachment(name, i, 2048), true);
  }
  EXPECT_EQ(totals.all.catalogue.size(), COUNT);
  EXPECT_EQ(totals.all.duplicateCount, COUNT / 10);
  // Each stored size of 2048 adds 2 KB once; the duplicates add nothing to uniqueKb.
  EXPECT_EQ(totals.all.uniqueKb, 2 * COUNT);

  const std::vector<Listed> listed = walk(totals.all);
  ASSERT_EQ(listed.size(), COUNT);
  // The keys are all distinct, so the walk must be strictly ascending.
  for (uint32_t i = 1; i < COUNT; ++i) {
    ASSERT_LT(listed[i - 1].key, listed[i].key) << i;
  }
  // Entry 0 was counted again in the every-tenth pass, so its refCount is 2; entry 1 was not, so
  // its refCount stays 1.
  EXPECT_EQ(listed[0].refCount, 2u);
  EXPECT_EQ(listed[1].refCount, 1u);
}

}  // namespace
