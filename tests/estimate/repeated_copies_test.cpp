// A database's repeated copies: its attachments that copy one first seen earlier in the
// run, counted by the counting sink from the run-wide answer, the same whether the sink
// looked each attachment up itself or the lookups were made ahead on other threads.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "estimate/catalogue.h"
#include "sinks/counting_sink.h"
#include "tests/support/entry_builder.h"

namespace {

AttachmentEntry attachment(const char* name, uint32_t storedSize) {
  return TestEntry(name, storedSize + 7, storedSize);
}

struct Row {
  uint32_t repeated;
  uint64_t repeatedKb;
  uint64_t repeatedBytes;
  uint32_t duplicates;  // within the database
};

// Two databases: the first holds a.pdf twice and b.txt; the second a.pdf, b.txt and c.
std::vector<Row> countRun(bool lookupsAhead) {
  CountingSink counts(true);
  counts.runStart(RunStart{RunMode::Directory, "srv", "srv"});
  if (lookupsAhead) {
    EXPECT_TRUE(counts.lookups()->split(2));
  }
  const std::vector<std::vector<AttachmentEntry>> databases = {
      {attachment("a.pdf", 5000), attachment("a.pdf", 5000), attachment("b.txt", 700)},
      {attachment("a.pdf", 5000), attachment("b.txt", 700), attachment("c.iso", 9000)},
  };
  // Lookups ahead are made before any attachment of the run is told, in order.
  std::vector<std::vector<CatalogueResult>> found(databases.size());
  if (lookupsAhead) {
    for (size_t d = 0; d < databases.size(); ++d)
      for (const AttachmentEntry& e : databases[d])
        found[d].push_back(counts.lookups()->lookUp(e, catalogueHash(e)));
  }
  std::vector<Row> rows;
  for (size_t d = 0; d < databases.size(); ++d) {
    counts.beginDatabase(DatabaseFound{d == 0 ? "one.zdx" : "two.zdx", 100, true});
    for (size_t i = 0; i < databases[d].size(); ++i) {
      const AttachmentEntry& e = databases[d][i];
      AttachmentFound event{e, catalogueHash(e)};
      if (lookupsAhead) {
        event.lookedUp = true;
        event.runWide = found[d][i];
      }
      counts.attachment(event);
    }
    const DatabaseEstimate& record = counts.database();
    rows.push_back(
        {record.repeatedCount, record.repeatedKb, record.repeatedBytes, record.duplicateCount});
    counts.endDatabase(0);
  }
  // The run-wide record's duplicates are the rows' repeated copies together.
  EXPECT_EQ(counts.totals().all.duplicateCount, rows[0].repeated + rows[1].repeated);
  counts.endRun(RunEnd{true});
  return rows;
}

TEST(RepeatedCopies, AreTheDatabasesShareOfTheRunWideDuplicates) {
  for (bool lookupsAhead : {false, true}) {
    SCOPED_TRACE(lookupsAhead ? "lookups made ahead" : "looked up by the sink");
    const std::vector<Row> rows = countRun(lookupsAhead);
    ASSERT_EQ(rows.size(), 2u);
    // The first database's second a.pdf repeats its first: a copy within it.
    EXPECT_EQ(rows[0].repeated, 1u);
    EXPECT_EQ(rows[0].repeatedKb, 4u);
    EXPECT_EQ(rows[0].repeatedBytes, 5000u);
    EXPECT_EQ(rows[0].duplicates, 1u);
    // The second database repeats a.pdf and b.txt of the first; none of its own.
    EXPECT_EQ(rows[1].repeated, 2u);
    EXPECT_EQ(rows[1].repeatedKb, 4u);  // b.txt is under 1 KB: bytes only
    EXPECT_EQ(rows[1].repeatedBytes, 5700u);
    EXPECT_EQ(rows[1].duplicates, 0u);
  }
}

TEST(RepeatedCopies, AreNotCountedWhereDuplicatesAreNotLookedFor) {
  CountingSink counts(false);  // a scan writing a data file
  counts.runStart(RunStart{RunMode::Directory, "srv", "srv"});
  counts.beginDatabase(DatabaseFound{"one.zdx", 100, true});
  const AttachmentEntry e = attachment("a.pdf", 5000);
  counts.attachment(AttachmentFound{e, catalogueHash(e)});
  counts.attachment(AttachmentFound{e, catalogueHash(e)});
  EXPECT_EQ(counts.database().repeatedCount, 0u);
  counts.endDatabase(0);
  counts.endRun(RunEnd{true});
}

}  // namespace
