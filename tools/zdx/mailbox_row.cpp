// The mailbox row of an imported database (see mailbox_row.h).
#include "tools/zdx/mailbox_row.h"

#include <sqlite3.h>

namespace {

// A file: URI for path, with the characters that URIs reserve escaped.
std::string ImmutableUri(const std::string& path) {
  std::string uri = "file:";
  const char* hex = "0123456789ABCDEF";
  for (unsigned char c : path) {
    // Escapes %, ?, # and every byte outside printable ASCII as %XX, so a?b.zdx becomes
    // file:a%3Fb.zdx and its ? is not read as the start of the query.
    if (c == '%' || c == '?' || c == '#' || c < 0x20 || c >= 0x7f) {
      uri += '%';
      uri += hex[c >> 4];
      uri += hex[c & 15];
    } else {
      uri += static_cast<char>(c);
    }
  }
  return uri + "?immutable=1";
}

}  // namespace

bool ReadMailboxRow(const std::string& path, MailboxRow* row) {
  sqlite3* db = nullptr;
  bool found = false;
  // The immutable parameter in the URI only takes effect because SQLITE_OPEN_URI is passed.
  if (sqlite3_open_v2(ImmutableUri(path).c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                      nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    // One aggregate row answers every check. A missing table fails the prepare, two rows give
    // count 2, and a non-integer or negative bytes value is refused.
    if (sqlite3_prepare_v2(db,
                           "SELECT count(*), min(path), min(bytes), "
                           "min(typeof(bytes)) = 'integer' FROM mailbox",
                           -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW && sqlite3_column_int64(st, 0) == 1 &&
        sqlite3_column_int(st, 3) == 1 && sqlite3_column_int64(st, 2) >= 0) {
      const unsigned char* text = sqlite3_column_text(st, 1);
      // A NULL path is read as the empty string.
      row->path = text != nullptr ? reinterpret_cast<const char*>(text) : "";
      row->bytes = static_cast<uint64_t>(sqlite3_column_int64(st, 2));
      found = true;
    }
    sqlite3_finalize(st);
  }
  // Also reached when the open failed, since sqlite3_open_v2 can still return a handle that needs
  // closing; closing a null handle does nothing.
  sqlite3_close(db);
  return found;
}
