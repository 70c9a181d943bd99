// The verbose attachment listing: headings per record, entry columns, skipped records.
#include "report/listing.h"

#include <cstring>
#include <string>

#include "tests/report/report_capture.h"
#include "tests/support/entry_builder.h"

namespace {

AttachmentEntry entry(const char* name, uint32_t fileSize, uint32_t storedSize,
                      uint16_t compression, uint32_t refCount) {
  // Every test entry here sets a name, both sizes, a compression code and a reference count.
  return TestEntry(name, fileSize, storedSize, compression, refCount);
}

// This heading is printed once before the first listed entry of each differently named record.
std::string heading(const std::string& name) {
  return "\n\nAttachments in " + name +
         "\n\n"
         "      Attachment Name         Size    Compr Size Compr Type  Refcount\n"
         " ========================= ========== ========== ========== ==========\n";
}

class ListingTest : public ReportTest {};

TEST_F(ListingTest, OneHeadingPerRecordAndEntryColumns) {
  DatabaseEstimate& db = named("mail/db1.zdx");
  // The last argument, 3, makes entries print. The test with 2 shows that level prints nothing.
  listing.listAttachment(out, db, entry("Report.pdf", 1234567890, 1000, 1, 12), 3);
  // Longer than 25 characters; sizes of 2^31 and more read as negative numbers.
  listing.listAttachment(
      out, db, entry("abcdefghijklmnopqrstuvwxyz0123", 4294967295u, 2147483648u, 0, 1), 3);
  listing.listAttachment(out, db, entry("lz.zip", 0, 0, 3, 2), 3);
  listing.listAttachment(out, db, entry("odd.bin", 5, 5, 7, 1), 3);

  // The run-wide listing carries the run's label, so it gets a heading of its own.
  snprintf(totals.all.name, sizeof totals.all.name, "%s", "All databases");
  totals.all.analysed = 1;
  listing.listAttachment(out, totals.all, entry("Report.pdf", 1234567890, 1000, 1, 3), 3);

  EXPECT_EQ(console(),
            heading("mail/db1.zdx") +
                "  Report.pdf               1234567890       1000  Huffman           12\n"
                "  abcdefghijklmnopqrstuvwxy        -1 -214748364    None             1\n"
                "  lz.zip                            0          0 Huffman on          2\n"
                "  odd.bin                           5          5   Type 7            1\n" +
                heading("All databases") +
                "  Report.pdf               1234567890       1000  Huffman            3\n");
  // The last listed name follows the most recent heading.
  EXPECT_STREQ(listing.lastListedName(), "All databases");
}

TEST_F(ListingTest, SkippedRecordPrintsOneLinePerEntryAndKeepsLastName) {
  DatabaseEstimate& db = named("first.zdx");
  listing.listAttachment(out, db, entry("a.txt", 1, 1, 0, 1), 3);
  const std::string before = console();

  snprintf(db.name, sizeof db.name, "%s", "sampled.zdx");
  db.analysed = 0;
  // A record that was not analysed prints its skipped line once per entry. It neither adds a
  // heading nor replaces the last listed name.
  listing.listAttachment(out, db, entry("b.txt", 1, 1, 0, 1), 3);
  listing.listAttachment(out, db, entry("c.txt", 1, 1, 0, 1), 3);

  EXPECT_EQ(console(), before +
                           "\n\nDatabase sampled.zdx skipped.\n"
                           "\n\nDatabase sampled.zdx skipped.\n");
  EXPECT_STREQ(listing.lastListedName(), "first.zdx");
}

TEST_F(ListingTest, NonVerboseModePrintsNothingButFollowsTheRecord) {
  DatabaseEstimate& db = named("quiet.zdx");
  // At level 2 nothing is printed, but the name of an analysed record is still noted, so the later
  // level-3 entry of the same record prints no heading.
  listing.listAttachment(out, db, entry("a.txt", 1, 1, 0, 1), 2);
  db.analysed = 0;
  listing.listAttachment(out, db, entry("b.txt", 1, 1, 0, 1), 2);
  EXPECT_EQ(console(), "");
  EXPECT_STREQ(listing.lastListedName(), "quiet.zdx");

  // The name was noted, so a later verbose entry of the same record gets no heading.
  db.analysed = 1;
  listing.listAttachment(out, db, entry("c.txt", 1, 1, 0, 1), 3);
  EXPECT_EQ(console().find("Attachments in"), std::string::npos);
}

TEST_F(ListingTest, ResetForgetsTheLastName) {
  DatabaseEstimate& db = named("again.zdx");
  listing.listAttachment(out, db, entry("a.txt", 1, 1, 0, 1), 3);
  // A default-constructed listing has an empty last name. After the reset the same record gets a
  // second heading, which is why the first and last match positions differ.
  listing = AttachmentListing{};
  EXPECT_STREQ(listing.lastListedName(), "");
  listing.listAttachment(out, db, entry("a.txt", 1, 1, 0, 1), 3);
  const std::string text = console();
  EXPECT_NE(text.find("Attachments in again.zdx"), text.rfind("Attachments in again.zdx"));
}

}  // namespace
