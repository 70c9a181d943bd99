// CreateDataFile: the first free data-file name, created exclusively.
#include "datafile/data_file_create.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "common/limits.h"
#include "datafile/writer.h"

namespace {

// More runs than this in one second in one directory are not a real use.
constexpr int kMaxSuffix = 10000;

}  // namespace

FILE* CreateDataFile(char* path, size_t capacity, RtStatus* status) {
  char name[FILE_NAME_CAPACITY];
  MakeDataFileName(name, sizeof name);
  std::string base(name);
  const std::string extension = ".csv";
  if (base.size() >= extension.size() &&
      base.compare(base.size() - extension.size(), extension.size(), extension) == 0)
    base.resize(base.size() - extension.size());
  for (int suffix = 1; suffix <= kMaxSuffix; ++suffix) {
    std::string candidate = base;
    if (suffix > 1) candidate += "_" + std::to_string(suffix);
    candidate += extension;
    *status = RtPathConstruct(nullptr, nullptr, candidate.c_str(), path, capacity);
    if (*status != 0) return nullptr;
    // "x": fails with EEXIST rather than truncate a file that is already there.
    FILE* file = std::fopen(path, "wx");
    if (file != nullptr || errno != EEXIST) return file;
  }
  errno = EEXIST;
  return nullptr;
}
