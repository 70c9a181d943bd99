// Paths and settings: the data directory, path construction, environment settings.
#include "runtime/rt_paths.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace rt {
namespace {

// Normalises lexically and drops trailing separators, but keeps a lone "/". For example,
// "/data/./mail/" becomes "/data/mail/" and then "/data/mail".
std::string Normal(const fs::path& p) {
  std::string s = p.lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

}  // namespace

// A set but empty ZDX_DATA_DIR counts as unset. A relative setting is made absolute against the
// current directory, and the result must be an existing directory.
RtStatus DataDirectory(std::string* out) {
  out->clear();
  std::error_code ec;
  const char* setting = std::getenv("ZDX_DATA_DIR");
  fs::path dir;
  if (setting && *setting) {
    dir = fs::absolute(setting, ec);
    if (ec || !fs::is_directory(dir, ec)) return RT_ERR_DATA_DIRECTORY;
  } else {
    dir = fs::current_path(ec);
    if (ec) return RT_ERR_DATA_DIRECTORY;
  }
  *out = Normal(dir);
  return 0;
}

// An absolute path is only normalised and never consults the data directory, so a bad ZDX_DATA_DIR
// fails only relative and empty paths. For example, "mail/a.zdx" with data directory "/srv" gives
// "/srv/mail/a.zdx".
RtStatus ResolveDatabasePath(const char* path, std::string* out) {
  out->clear();
  if (path == nullptr) return RT_ERR_BAD_ARGUMENT;
  if (path[0] == '/') {
    *out = Normal(path);
    return 0;
  }
  std::string dir;
  if (RtStatus s = DataDirectory(&dir)) return s;
  *out = path[0] ? Normal(fs::path(dir) / path) : dir;
  return 0;
}

// The terminator needs room too, so a 5-byte text needs size of at least 6. A null buffer or size
// 0 fails without writing anything.
RtStatus CopyOut(const std::string& text, char* buffer, size_t size) {
  if (buffer == nullptr || size == 0) return RT_ERR_PATH_TOO_LONG;
  if (text.size() >= size) {
    buffer[0] = '\0';
    return RT_ERR_PATH_TOO_LONG;
  }
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return 0;
}

}  // namespace rt

RtStatus RtDataDirectory(char* buffer, size_t size) {
  std::string dir;
  RtStatus s = rt::DataDirectory(&dir);
  if (s) {
    if (buffer && size) buffer[0] = '\0';
    return s;
  }
  return rt::CopyOut(dir, buffer, size);
}

// Joins directory and name with exactly one '/'. An empty directory, an empty name or an absolute
// name gives the name alone. For example, "mail" or "mail/" with "a.zdx" gives "mail/a.zdx". The
// result is not normalised.
RtStatus RtPathConstruct(const char* server, const char* directory, const char* name, char* out,
                         size_t size) {
  if (out && size) out[0] = '\0';
  // Only this machine's files can be reached: there is no server to name.
  if (name == nullptr || (server && *server)) return RT_ERR_BAD_ARGUMENT;
  std::string path = name;
  if (directory && *directory && *name && name[0] != '/') {
    path = std::string(directory);
    if (path.back() != '/') path += '/';
    path += name;
  }
  return rt::CopyOut(path, out, size);
}

// Returns the number of bytes copied, cutting the value silently to size - 1. An unset variable
// and an empty value both return 0 with buffer "".
uint32_t RtEnvString(const char* name, char* buffer, size_t size) {
  if (buffer && size) buffer[0] = '\0';
  if (name == nullptr || buffer == nullptr || size == 0) return 0;
  const char* value = std::getenv(name);
  if (value == nullptr) return 0;
  size_t length = std::min(std::strlen(value), size - 1);
  std::memcpy(buffer, value, length);
  buffer[length] = '\0';
  return static_cast<uint32_t>(length);
}
