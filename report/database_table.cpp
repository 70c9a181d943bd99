// One row of the per-database table, with its three-line header when it is due.
#include "report/database_table.h"

#include <cstdio>
#include <cstring>

#include "output/report_output.h"
#include "report/run_figures.h"
#include "run/run_settings.h"

namespace {

struct TableLayout {
  int32_t rowWidth;  // buffer width; one less is printed
  int32_t offset;    // added to every column after the name
  int32_t nameWidth;
  char header[3][104];  // in place, so the layouts are read-only data
};

constexpr TableLayout kConsoleLayout = {
    80,
    0,
    13,
    {"Database Name Orig ZDX New ZDX  Num    Dup    VELK   Compr    Space    VELK Ob\n",
     "              Size     Size     Files  Files  Files  Size     Savings  Size   \n",
     "============= ======== ======== ====== ====== ====== ======== ======== ========\n"}};

constexpr TableLayout kFileLayout = {
    100,
    20,
    33,
    {"          Database Name           Orig ZDX New ZDX  Num    Dup    VELK   Compr    "
     "Space    VELK Ob\n",
     "                                  Size     Size     Files  Files  Files  Size     "
     "Savings  Size   \n",
     "================================= ======== ======== ====== ====== ====== ======== "
     "======== ========\n"}};

// The name is cut to this many characters before its rightmost part is placed.
constexpr size_t kNameCut = 79;

void placeSize(char* row, const TableLayout& layout, uint32_t kb, int32_t column) {
  char text[32];
  FormatSize(kb, text, sizeof text, SIZE_KILOBYTES);
  PlaceField(row, layout.rowWidth, text, layout.offset + column, 8, false, ALIGN_RIGHT);
}

void placeCount(char* row, const TableLayout& layout, uint32_t count, int32_t column) {
  char text[16];
  snprintf(text, sizeof text, "%d", static_cast<int32_t>(count));
  PlaceField(row, layout.rowWidth, text, layout.offset + column, 6, false, ALIGN_RIGHT);
}

}  // namespace

void PrintDatabaseRow(ReportOutput& out, bool& headerPending, const DatabaseEstimate& record,
                      uint16_t flags) {
  // The layout follows the report's destination: the output file has room for a wider
  // name column.
  const TableLayout& layout = out.toFile() ? kFileLayout : kConsoleLayout;

  if ((flags & FLAG_VERBOSE) != 0 || headerPending) {
    ReportPrintf(out, "\n");
    for (const char* line : layout.header) ReportPrintf(out, "%s", line);
    headerPending = false;
  }

  char row[100];
  BlankLine(row, layout.rowWidth);

  char name[kNameCut + 1];
  size_t nameLength = strnlen(record.name, sizeof record.name);
  if (nameLength > kNameCut) nameLength = kNameCut;
  memcpy(name, record.name, nameLength);
  name[nameLength] = '\0';
  // Rightmost: the end of a long path is the part that tells databases apart.
  PlaceField(row, layout.rowWidth, name, 0, layout.nameWidth, false, ALIGN_RIGHTMOST);

  // A row keeps the 32-bit figures of its database, as the data file carries them.
  const uint32_t sizeKb = static_cast<uint32_t>(record.sizeKb);
  const uint32_t storedKb = static_cast<uint32_t>(record.storedKb);
  placeSize(row, layout, sizeKb, 14);

  if (record.analysed == 0) {
    PlaceField(row, layout.rowWidth, "...SKIPPED...", layout.offset + 30, 14, false,
               ALIGN_RIGHT);
  } else {
    // A hand-made data file can claim more attachment space than the database holds;
    // show an empty database rather than a wrapped, nonsensical size.
    placeSize(row, layout, static_cast<uint32_t>(RemainingKb(sizeKb, storedKb)), 23);
    placeCount(row, layout, record.attachmentCount, 32);
    placeCount(row, layout, record.duplicateCount, 39);
    placeCount(row, layout, record.attachmentCount - record.duplicateCount, 46);
    placeSize(row, layout, storedKb, 53);
    placeSize(row, layout, static_cast<uint32_t>(record.duplicateKb), 62);
    placeSize(row, layout, static_cast<uint32_t>(record.uniqueKb), 71);
  }

  ReportPrintf(out, "%s\n", row);
}
