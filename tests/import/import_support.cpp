// Helpers of the import tests (see import_support.h).
#include "tests/import/import_support.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

std::vector<std::string> FilesIn(const std::string& dir, const std::string& prefix) {
  std::vector<std::string> files;
  std::error_code ec;
  // Thanks to the error_code, a missing or unreadable folder yields an empty list instead of
  // throwing.
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    std::string name = e.path().filename().string();
    // rfind at position 0 is a starts-with test, so an empty prefix keeps every regular file.
    if (e.is_regular_file() && name.rfind(prefix, 0) == 0) files.push_back(e.path().string());
  }
  // All paths share one folder, so sorting full paths sorts by name.
  std::sort(files.begin(), files.end());
  return files;
}

RunResult Import(const std::string& source, const std::string& dataDir,
                 const std::vector<std::string>& extra) {
  RunSpec spec;
  spec.args = {"import", source, dataDir};
  spec.args.insert(spec.args.end(), extra.begin(), extra.end());
  return RunZdx(spec);
}

std::string ListedAttachments(const std::string& database) {
  RunSpec spec;
  spec.args = {"list", database};
  RunResult r = RunZdx(spec);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // Rows: note (8), file size (12), stored size (12), stored (10), compression (22), name;
  // two blanks between columns.
  constexpr size_t kNameColumn = 8 + 2 + 12 + 2 + 12 + 2 + 10 + 2 + 22 + 2;
  std::istringstream in(r.out);
  std::string line, out;
  while (std::getline(in, line)) {
    // Short lines, such as headers and totals, are skipped.
    if (line.size() < kNameColumn) continue;
    std::string note = line.substr(0, 8), size = line.substr(10, 12);
    // Only leading blanks are trimmed. A row whose note or size then holds anything but digits is
    // skipped, so only attachment rows with right-aligned numbers remain.
    note.erase(0, note.find_first_not_of(' '));
    size.erase(0, size.find_first_not_of(' '));
    if (note.empty() || size.empty() || !std::all_of(note.begin(), note.end(), ::isdigit) ||
        !std::all_of(size.begin(), size.end(), ::isdigit)) {
      continue;
    }
    // For example, a row with note 1, size 3000 and name logo.png becomes "1\t3000\tlogo.png\n".
    out += note + "\t" + size + "\t" + line.substr(kNameColumn) + "\n";
  }
  return out;
}

std::string PythonExpected(const std::string& mode, const std::vector<std::string>& paths) {
  RunSpec spec;
  spec.args = {std::string(VELKEST_SOURCE_DIR) + "/tests/import/expected_attachments.py", mode};
  spec.args.insert(spec.args.end(), paths.begin(), paths.end());
  // The script runs with the mode first and the paths after it, and a non-zero exit fails the
  // test.
  RunResult r = RunProgram("/usr/bin/python3", spec);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return r.out;
}

std::string WithoutNotes(const std::string& lines, const std::vector<int>& notes) {
  std::set<std::string> drop;
  for (int n : notes) drop.insert(std::to_string(n));
  std::istringstream in(lines);
  std::string line, out;
  while (std::getline(in, line)) {
    // The key is the text before the first tab and is compared as text, so dropping 1 leaves 10 in
    // place. A line without a tab is matched as a whole.
    if (!drop.count(line.substr(0, line.find('\t')))) out += line + "\n";
  }
  return out;
}

std::string ReadFile(const std::string& path) {
  // Opened in binary mode, so CR LF line ends come back as they are on disk.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> Query(const std::string& database, const std::string& sql) {
  std::vector<std::string> rows;
  sqlite3* db = nullptr;
  sqlite3_stmt* st = nullptr;
  // Opened read-only, so a query can never change the database under test. An open or prepare
  // failure is a test failure and yields no rows.
  if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << database << ": " << sqlite3_errmsg(db);
  } else {
    // Only the first column of each row is kept. Rows are read until the step stops returning a
    // row.
    while (sqlite3_step(st) == SQLITE_ROW) {
      // The blob accessor is called before the size, so the size is that of the returned bytes.
      // Text comes back as its bytes, and NULL as "".
      const void* bytes = sqlite3_column_blob(st, 0);
      int size = sqlite3_column_bytes(st, 0);
      rows.emplace_back(bytes ? static_cast<const char*>(bytes) : "",
                        static_cast<size_t>(size));
    }
  }
  // Both are no-ops on null handles, and the connection must be closed even when opening failed.
  sqlite3_finalize(st);
  sqlite3_close(db);
  return rows;
}

namespace {

// Messages the two parsers read differently on purpose-built oddities, so an independent
// check says nothing about them (they are imported in the hostile-mail tests instead): a
// type without subtype, a multipart reusing its parent's boundary or lacking one, and
// base64 bodies cut inside a group (Python pads them). Delivery reports, external bodies
// and header-only parts are compared: neither reading takes them for files.
const std::set<std::string> kReadDifferently = {"msg_14.txt",
                                                "msg_15.txt",
                                                "msg_17.txt",
                                                "msg_25.txt",
                                                "msg_31.txt",
                                                "msg_39.txt",
                                                "msg_41.txt",
                                                "msg_42.txt",
                                                "header-only.raw",
                                                "inlinemultipart.raw",
                                                "malformed-multiple-address-header-values.raw",
                                                "mime-bad-content-type.raw",
                                                "mime-blank-media-name.raw",
                                                "mime-duplicate-param.raw",
                                                "mime-unquoted-tspecials-param.raw"};

}  // namespace

std::vector<std::string> Usable(const std::vector<std::string>& files) {
  std::vector<std::string> kept;
  for (const std::string& f : files) {
    // Files are matched by name alone, whatever folder holds them.
    if (!kReadDifferently.count(fs::path(f).filename().string())) kept.push_back(f);
  }
  return kept;
}

void CopyAll(const std::vector<std::string>& files, const std::string& dir,
             const std::string& suffix) {
  fs::create_directories(dir);
  for (const std::string& f : files) {
    // A non-empty suffix replaces the extension. With default options, copy_file throws if two
    // files map to the same target.
    fs::copy_file(f, dir + "/" + fs::path(f).stem().string() +
                         (suffix.empty() ? fs::path(f).extension().string() : suffix));
  }
}

Mailbox OnlyMailbox(const std::string& source) {
  MailStore store;
  std::string error;
  EXPECT_TRUE(FindMailStore(source, &store, &error)) << error;
  // Both checks only record a failure. An empty store gives a default Mailbox, and a store with
  // several gives the first.
  EXPECT_EQ(store.mailboxes.size(), 1u);
  return store.mailboxes.empty() ? Mailbox() : store.mailboxes[0];
}
