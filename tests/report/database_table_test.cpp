// The per-database table: header timing, both layouts, cut fields and skipped rows.
#include "report/database_table.h"

#include <string>

#include "run/run_settings.h"
#include "tests/report/report_capture.h"

namespace {

// The console layout has a 13-column name field, and every line is 79 characters with its trailing
// blanks kept.
const std::string kConsoleHeader =
    "\n"
    "Database Name Orig ZDX New ZDX  Num    Dup    VELK   Compr    Space    VELK Ob\n"
    "              Size     Size     Files  Files  Files  Size     Savings  Size   \n"
    "============= ======== ======== ====== ====== ====== ======== ======== ========\n";

const std::string kFileHeader =
    "\n"
    "          Database Name           Orig ZDX New ZDX  Num    Dup    VELK   Compr    Space"
    "    VELK Ob\n"
    "                                  Size     Size     Files  Files  Files  Size     Savin"
    "gs  Size   \n"
    "================================= ======== ======== ====== ====== ====== ======== ====="
    "=== ========\n";

class DatabaseTableTest : public ReportTest {};

TEST_F(DatabaseTableTest, ConsoleRowCutsNameFromTheLeftAndLongValuesFromTheRight) {
  // The 13-column name field keeps the last 13 characters, "ive/users.zdx". New size is 1048576 -
  // 1024 = 1047552 KB = 1023.0 MB, cut to "1023.0 M". The count 1234567 keeps its first six
  // digits, "123456". The unique 1023 KB shows as "1023.0 K".
  DatabaseEstimate& db = named("mail/archive/users.zdx");  // 22 characters
  db.sizeKb = 1048576;
  db.storedKb = 1024;
  db.attachmentCount = 1234567;
  db.duplicateCount = 0;
  db.duplicateKb = 0;
  db.uniqueKb = 1023;
  // A pending header is printed before the row, and the flag is cleared.
  headerPending = true;

  PrintDatabaseRow(out, headerPending, db, 0);

  EXPECT_EQ(
      console(),
      kConsoleHeader +
          "ive/users.zdx   1.0 GB 1023.0 M 123456      0 123456   1.0 MB   0.0 KB 1023.0 K"
          "\n");
  EXPECT_FALSE(headerPending);
}

// Without FLAG_VERBOSE the header appears only while `headerPending` is set. With it, the header
// repeats before every row, even though the flag has already been cleared.
TEST_F(DatabaseTableTest, HeaderOncePerRunOrBeforeEveryVerboseRow) {
  headerPending = true;
  DatabaseEstimate& db = named("a.zdx");
  const std::string row = padded(
                              "a.zdx           0.0 KB   0.0 KB      0      0      0   0.0 KB"
                              "   0.0 KB   0.0 KB") +
                          "\n";
  PrintDatabaseRow(out, headerPending, db, 0);
  PrintDatabaseRow(out, headerPending, db, 0);
  EXPECT_EQ(console(), kConsoleHeader + row + row);

  PrintDatabaseRow(out, headerPending, db, FLAG_VERBOSE);
  PrintDatabaseRow(out, headerPending, db, FLAG_VERBOSE);
  EXPECT_EQ(console(),
            kConsoleHeader + row + row + kConsoleHeader + row + kConsoleHeader + row);
}

TEST_F(DatabaseTableTest, SkippedDatabaseShowsOnlyNameAndSize) {
  DatabaseEstimate& db = named("short.zdx");
  // 1536 KB shows as 1.5 MB. For a database that was not analysed, every column after the size is
  // replaced by the SKIPPED marker.
  db.sizeKb = 1536;
  db.analysed = 0;
  db.attachmentCount = 7;  // never shown for a passed-over database
  PrintDatabaseRow(out, headerPending, db, 0);
  EXPECT_EQ(console(), padded("short.zdx       1.5 MB         ...SKIPPED...") + "\n");
}

TEST_F(DatabaseTableTest, OutputFileLayoutIsWiderAndGoesOnlyToTheFile) {
  useOutputFile();
  headerPending = true;
  // 70 + 9 characters survive the cut to 79; the tail beyond them is dropped before the
  // rightmost 33 are placed.
  const std::string name = std::string(70, 'p') + "END_OF_79" + "DROPPED_TAIL";
  // The 33-column field then shows 24 of the 'p's followed by "END_OF_79".
  DatabaseEstimate& db = named(name.c_str());
  db.sizeKb = 1023;

  PrintDatabaseRow(out, headerPending, db, 0);

  EXPECT_EQ(outputFile(), kFileHeader + std::string(24, 'p') +
                              "END_OF_79 1023.0 K 1023.0 K      0      0      0   0.0 KB"
                              "   0.0 KB   0.0 KB\n");
  // While a report file is open the table does not reach the console at all.
  EXPECT_EQ(console(), "");
}

TEST_F(DatabaseTableTest, SkippedRowInOutputFileLayout) {
  useOutputFile();
  DatabaseEstimate& db = named("x.zdx");
  db.sizeKb = 2048;
  db.analysed = 0;
  PrintDatabaseRow(out, headerPending, db, 0);
  EXPECT_EQ(
      outputFile(),
      padded("x.zdx                               2.0 MB         ...SKIPPED...", 99) + "\n");
}

// More attachment space than database size (only a hand-made data file can say so)
// must not wrap into a size near 4096 GB.
TEST_F(DatabaseTableTest, NewSizeNeverWraps) {
  DatabaseEstimate& db = named("odd.zdx");
  // Stored space of 2048 KB exceeds the 100 KB database, so New ZDX Size is clamped to 0.0 KB.
  // VELK Files is 3 - 0 duplicates.
  db.sizeKb = 100;
  db.storedKb = 2048;
  db.attachmentCount = 3;
  db.uniqueKb = 2048;
  PrintDatabaseRow(out, headerPending, db, 0);
  EXPECT_EQ(
      console(),
      "odd.zdx       100.0 KB   0.0 KB      3      0      3   2.0 MB   0.0 KB   2.0 MB\n");
}

}  // namespace
