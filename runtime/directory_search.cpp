// Directory search: walks a directory tree for ZDX files in a fixed, sorted order.
#include "runtime/directory_search.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "common/file_suffix.h"

namespace rt {
namespace {

bool HasZdxExtension(const std::string& name) { return EndsWithAnyCase(name, ".zdx"); }

// The walk itself. POSIX calls rather than std::filesystem: its non-throwing forms end
// the process when memory runs short, and a scan must report that instead.
RtStatus ListDatabasesOrThrow(const std::string& root,
                              std::vector<std::string>* relativePaths) {
  relativePaths->clear();
  // Pending directories, as paths relative to root ("" is root itself).
  std::vector<std::string> pending{""};
  while (!pending.empty()) {
    std::string relDir = std::move(pending.back());
    pending.pop_back();
    std::string dir = relDir.empty() ? root : root + "/" + relDir;
    std::unique_ptr<DIR, int (*)(DIR*)> stream(opendir(dir.c_str()), closedir);
    if (stream == nullptr) {
      if (errno == ENOMEM) return RT_ERR_NO_MEMORY;
      if (relDir.empty()) return RT_ERR_DIRECTORY;
      std::fprintf(stderr, "warning: directory %s skipped: %s\n", dir.c_str(),
                   std::strerror(errno));
      continue;
    }
    int readError = 0;
    for (;;) {
      errno = 0;
      const dirent* entry = readdir(stream.get());
      if (entry == nullptr) {
        readError = errno;
        break;
      }
      std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      std::string rel = relDir.empty() ? name : relDir + "/" + name;
      std::string full = dir + "/" + name;
      struct stat own {};
      if (lstat(full.c_str(), &own) != 0) continue;
      if (S_ISDIR(own.st_mode)) {
        pending.push_back(rel);
        continue;
      }
      struct stat target {};
      // A link to a regular file counts; links to directories are never followed.
      if (HasZdxExtension(name) && stat(full.c_str(), &target) == 0 &&
          S_ISREG(target.st_mode)) {
        relativePaths->push_back(std::move(rel));
      }
    }
    stream.reset();
    if (readError != 0) {
      if (relDir.empty()) return RT_ERR_DIRECTORY;
      std::fprintf(stderr, "warning: directory %s only partly read: %s\n", dir.c_str(),
                   std::strerror(readError));
    }
  }
  std::sort(relativePaths->begin(), relativePaths->end());  // byte order, as memcmp
  return 0;
}

}  // namespace

RtStatus ListDatabases(const std::string& root, std::vector<std::string>* relativePaths) {
  try {
    return ListDatabasesOrThrow(root, relativePaths);
  } catch (const std::bad_alloc&) {
    relativePaths->clear();
    return RT_ERR_NO_MEMORY;
  }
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
