// Directory search: walks a directory tree for ZDX files in a fixed, sorted order.
#include "runtime/directory_search.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace rt {
namespace {

bool HasZdxExtension(const std::string& name) {
  if (name.size() < 4) return false;
  std::string ext = name.substr(name.size() - 4);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".zdx";
}

}  // namespace

RtStatus ListDatabases(const std::string& root, std::vector<std::string>* relativePaths) {
  relativePaths->clear();
  // Pending directories, as paths relative to root ("" is root itself).
  std::vector<std::string> pending{""};
  while (!pending.empty()) {
    std::string relDir = std::move(pending.back());
    pending.pop_back();
    fs::path dir = relDir.empty() ? fs::path(root) : fs::path(root) / relDir;
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) {
      if (relDir.empty()) return RT_ERR_DIRECTORY;
      std::fprintf(stderr, "warning: directory %s skipped: %s\n", dir.c_str(),
                   ec.message().c_str());
      continue;
    }
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      std::string name = it->path().filename().string();
      std::string rel = relDir.empty() ? name : relDir + "/" + name;
      std::error_code sec;
      fs::file_status own = it->symlink_status(sec);
      if (sec) continue;
      if (fs::is_directory(own)) {
        pending.push_back(rel);
      } else if (HasZdxExtension(name) && fs::is_regular_file(it->status(sec)) && !sec) {
        relativePaths->push_back(std::move(rel));  // a link to a regular file counts
      }
    }
    if (ec) {
      if (relDir.empty()) return RT_ERR_DIRECTORY;
      std::fprintf(stderr, "warning: directory %s only partly read: %s\n", dir.c_str(),
                   ec.message().c_str());
    }
  }
  std::sort(relativePaths->begin(), relativePaths->end());  // byte order, as memcmp
  return 0;
}

std::string DatabasePathValue(const std::string& root, const std::string& relative,
                              const std::string& dataDirectory) {
  std::string full = root == "/" ? "/" + relative : root + "/" + relative;
  if (!dataDirectory.empty()) {
    std::string prefix = dataDirectory == "/" ? "/" : dataDirectory + "/";
    if (full.compare(0, prefix.size(), prefix) == 0) return full.substr(prefix.size());
  }
  return full;
}

}  // namespace rt
