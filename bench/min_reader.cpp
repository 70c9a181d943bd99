// The floor of the SQLite work of a scan: opens each database read-only, steps one query
// over the $FILE items of document notes, and looks up each attachment object's stored
// size with one prepared statement. Prints the attachment count and the sums of stored
// bytes and of stored kilobytes (each size truncated to KB first). Nothing else.
//
// Usage: min_reader DB... (or database paths one per line on standard input with "-").
#include <sqlite3.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/zdx_layout.h"

namespace {

const char kItems[] =
    "SELECT i.value FROM items i JOIN notes n ON n.note_id = i.note_id"
    " WHERE i.name = '$FILE' AND n.note_class = 1";
const char kSize[] = "SELECT stored_size FROM objects WHERE object_id = ?1";

struct Totals {
  uint64_t attachments = 0;
  uint64_t bytes = 0;
  uint64_t kb = 0;
};

bool ScanDatabase(const char* path, Totals* totals) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path, &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "%s: %s\n", path, sqlite3_errmsg(db));
    sqlite3_close(db);
    return false;
  }
  sqlite3_stmt* items = nullptr;
  sqlite3_stmt* size = nullptr;
  bool ok = sqlite3_prepare_v2(db, kItems, -1, &items, nullptr) == SQLITE_OK &&
            sqlite3_prepare_v2(db, kSize, -1, &size, nullptr) == SQLITE_OK;
  while (ok && sqlite3_step(items) == SQLITE_ROW) {
    const auto* v = static_cast<const unsigned char*>(sqlite3_column_blob(items, 0));
    int n = sqlite3_column_bytes(items, 0);
    if (n < static_cast<int>(ZDX_ATTACHMENT_HEADER_SIZE) ||
        ZdxTypeWord(v) != ZDX_ATTACHMENT_TYPE)
      continue;
    uint32_t objectId = ZdxDecodeDescriptor(v + ZDX_TYPE_WORD_SIZE).objectId;
    sqlite3_bind_int64(size, 1, objectId);
    if (sqlite3_step(size) == SQLITE_ROW) {
      uint64_t stored = static_cast<uint64_t>(sqlite3_column_int64(size, 0));
      ++totals->attachments;
      totals->bytes += stored;
      totals->kb += stored >> 10;
    }
    sqlite3_reset(size);
  }
  sqlite3_finalize(items);
  sqlite3_finalize(size);
  sqlite3_close(db);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  Totals totals;
  bool ok = true;
  if (argc == 2 && std::strcmp(argv[1], "-") == 0) {
    char line[4096];
    while (std::fgets(line, sizeof line, stdin)) {
      line[std::strcspn(line, "\n")] = '\0';
      if (line[0] != '\0') ok = ScanDatabase(line, &totals) && ok;
    }
  } else {
    for (int i = 1; i < argc; ++i) ok = ScanDatabase(argv[i], &totals) && ok;
  }
  std::printf("%" PRIu64 " %" PRIu64 " %" PRIu64 "\n", totals.attachments, totals.bytes,
              totals.kb);
  return ok ? 0 : 1;
}
