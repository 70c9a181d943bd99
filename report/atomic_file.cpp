// Write to a temporary name beside the target, then rename over it.
#include "report/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace {

bool fail(std::string* error, const std::string& path, const char* what, int code) {
  if (error != nullptr) {
    *error = "cannot write " + path + ": " + what + ": " + std::strerror(code);
  }
  return false;
}

// The folder part of path including its final slash ("" for a bare name).
std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool writeAll(int fd, std::string_view content) {
  while (!content.empty()) {
    const ssize_t written = ::write(fd, content.data(), content.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    content.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

}  // namespace

bool WriteFileAtomically(const std::string& path, std::string_view content,
                         std::string* error) {
  if (path.empty()) {
    if (error != nullptr) *error = "cannot write the report: empty file name";
    return false;
  }
  if (path.back() == '/') return fail(error, path, "not a file name", EISDIR);

  // A hidden name in the same folder, so the rename stays on one file system. O_EXCL and
  // a clock-derived part keep two runs (or a planted file) from sharing it.
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temporary =
        folderOf(path) + ".velkest-" + std::to_string(::getpid()) + "-" +
        std::to_string(std::chrono::steady_clock::now().time_since_epoch().count() + attempt) +
        ".tmp";
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return fail(error, path, "cannot create a temporary file in its folder", errno);

  if (!writeAll(fd, content)) {
    const int code = errno;
    ::close(fd);
    ::unlink(temporary.c_str());
    return fail(error, path, "write failed", code);
  }
  if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) {
    const int code = errno;
    ::close(fd);
    ::unlink(temporary.c_str());
    return fail(error, path, "write failed", code);
  }
  if (::close(fd) != 0) {
    const int code = errno;
    ::unlink(temporary.c_str());
    return fail(error, path, "write failed", code);
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    const int code = errno;
    ::unlink(temporary.c_str());
    return fail(error, path, "cannot replace it", code);
  }
  return true;
}
