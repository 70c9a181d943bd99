// The verbose attachment listing: a heading whenever the listed record changes, then one
// fixed-column line per catalogue entry.
#include "report/listing.h"

#include <cstdio>
#include <cstring>

#include "common/limits.h"
#include "output/report_output.h"

namespace {

constexpr int32_t kLineWidth = LINE_WIDTH;

// The four names cover codes 0..3; a code beyond them is shown by its number so that
// the reader still sees what the database declared.
void compressionLabel(uint16_t code, char* out, size_t size) {
  if (code < 4) {
    snprintf(out, size, "%s", CompressionTypeNames[code].name);
  } else {
    snprintf(out, size, "Type %u", static_cast<unsigned>(code));
  }
}

void printHeading(ReportOutput& out, const char* name) {
  ReportPrintf(out, "\n\nAttachments in %s\n", name);
  ReportPrintf(out, "\n");
  ReportPrintf(out, "      Attachment Name         Size    Compr Size Compr Type  Refcount\n");
  ReportPrintf(out, " ========================= ========== ========== ========== ==========\n");
}

// Names are shown as the databases store them, except control bytes: a line end or an
// escape sequence in a hostile name would break the table or drive the terminal.
void shownName(const char* name, char* out, size_t size) {
  size_t n = 0;
  for (; n + 1 < size && name[n] != '\0'; ++n) {
    unsigned char c = static_cast<unsigned char>(name[n]);
    out[n] = (c < 0x20 || c == 0x7f) ? '?' : name[n];
  }
  out[n] = '\0';
}

void printEntry(ReportOutput& out, const AttachmentEntry& entry) {
  char line[kLineWidth];
  char text[32];
  char name[NAME_CAPACITY];
  BlankLine(line, kLineWidth);
  shownName(entry.name, name, sizeof name);
  PlaceField(line, kLineWidth, name, 2, 25, false, ALIGN_LEFT);
  // Signed on purpose: the listing has always shown sizes of 2 GB and more as negative.
  snprintf(text, sizeof text, "%d", static_cast<int32_t>(entry.fileSize));
  PlaceField(line, kLineWidth, text, 27, 10, false, ALIGN_RIGHT);
  snprintf(text, sizeof text, "%d", static_cast<int32_t>(entry.storedSize));
  PlaceField(line, kLineWidth, text, 38, 10, false, ALIGN_RIGHT);
  compressionLabel(entry.compressionType, text, sizeof text);
  PlaceField(line, kLineWidth, text, 49, 10, false, ALIGN_CENTRE);
  snprintf(text, sizeof text, "%d", static_cast<int32_t>(entry.refCount));
  PlaceField(line, kLineWidth, text, 60, 10, true, ALIGN_RIGHT);
  ReportPrintf(out, "%s\n", line);
}

}  // namespace

void AttachmentListing::listAttachment(ReportOutput& out, const DatabaseEstimate& record,
                                       const AttachmentEntry& entry, uint32_t mode) {
  const bool verbose = (mode & 1) != 0;
  const bool newRecord = strncmp(record.name, lastListedName_, NAME_CAPACITY) != 0;

  if (record.analysed != 1) {
    if (verbose) ReportPrintf(out, "\n\nDatabase %s skipped.\n", record.name);
    return;
  }
  if (verbose && newRecord) printHeading(out, record.name);

  snprintf(lastListedName_, sizeof lastListedName_, "%.255s", record.name);

  if (verbose) printEntry(out, entry);
}
