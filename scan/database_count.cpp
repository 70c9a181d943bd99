// Counting a walk's databases ahead of it.
#include "scan/database_count.h"

#include <cctype>
#include <filesystem>
#include <string>
#include <system_error>

#include "runtime/rt.h"

namespace fs = std::filesystem;

namespace {

bool isDatabaseName(const std::string& name) {
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".zdx";
}

}  // namespace

uint32_t CountDatabaseFiles(const char* directory) {
  std::string root = directory != nullptr ? directory : "";
  if (root == " ") root.clear();
  if (root.empty() || root[0] != '/') {
    char dataDirectory[4096] = {};
    if (RtDataDirectory(dataDirectory, sizeof dataDirectory) != 0) return 0;
    root = root.empty() ? std::string(dataDirectory) : std::string(dataDirectory) + "/" + root;
  }
  std::error_code ec;
  fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec);
  if (ec) return 0;
  uint32_t count = 0;
  for (const fs::recursive_directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return count;
    std::error_code typeError;
    // A link to a regular file counts, as in the walk.
    if (isDatabaseName(it->path().filename().string()) && it->is_regular_file(typeError))
      ++count;
  }
  return count;
}

uint32_t CountListedDatabases(FILE* list) {
  if (list == nullptr) return 0;
  long start = std::ftell(list);
  if (start < 0 || std::fseek(list, start, SEEK_SET) != 0) return 0;
  uint32_t count = 0;
  size_t length = 0;  // characters of the current line, its newline included
  for (int c = std::fgetc(list);; c = std::fgetc(list)) {
    if (c == EOF) {
      if (length >= 2) ++count;
      break;
    }
    ++length;
    if (c == '\n') {
      if (length < 2) break;  // an empty line ends the list
      ++count;
      length = 0;
    }
  }
  std::clearerr(list);
  if (std::fseek(list, start, SEEK_SET) != 0) return 0;
  return count;
}
