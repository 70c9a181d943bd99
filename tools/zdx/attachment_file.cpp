// Reading, checking and compressing files for zdx attach.
#include "tools/zdx/attachment_file.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tools/zdxwriter.h"

namespace {

// CheckStat rejects a larger file before it is read, and ReadAll stops as soon as the data passes
// this size.
constexpr uint64_t kLargestFileSize = UINT32_MAX;  // the descriptor's 32-bit size field
// This margin is taken off SQLite's length limit so that the object bytes plus the rest of the row
// stay under it.
constexpr uint64_t kRowRoom = 1024;                // ids, type and size of the object row

std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string SizeLimitMessage(const std::string& path, uint64_t stored) {
  return path + ": stored form is " + std::to_string(stored) +
         " bytes; a ZDX database holds at most " + std::to_string(LargestStoredObject()) +
         " bytes in one attachment object";
}

bool CheckStat(const std::string& path, const struct stat& st, uint16_t compression,
               std::string* error) {
  if (!S_ISREG(st.st_mode)) {
    *error = path + ": not a regular file";
    return false;
  }
  uint64_t size = static_cast<uint64_t>(st.st_size);
  if (size > kLargestFileSize) {
    *error = path + ": " + std::to_string(size) +
             " bytes is larger than an attachment can record (4 GB - 1 byte)";
    return false;
  }
  // Only an uncompressed object can be judged from the file size here. A compressed one is checked
  // after compression in LoadAttachmentFile.
  if (compression == ZDX_COMPRESSION_NONE && size > LargestStoredObject()) {
    *error = SizeLimitMessage(path, size);
    return false;
  }
  // A path ending in '/' yields an empty name, and names longer than UINT16_MAX bytes are
  // rejected.
  if (BaseName(path).empty() || BaseName(path).size() > UINT16_MAX) {
    *error = path + ": no usable file name";
    return false;
  }
  return true;
}

bool ReadAll(int fd, const std::string& path, uint64_t expected, std::string* data,
             std::string* error) {
  data->clear();
  // The stat size is only a capacity hint. The loop reads to end of file, so the result holds the
  // bytes actually read.
  data->reserve(expected);
  char buffer[1 << 16];
  for (;;) {
    ssize_t got = read(fd, buffer, sizeof buffer);
    // A read interrupted by a signal is retried.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      *error = path + ": " + std::strerror(errno);
      return false;
    }
    if (got == 0) return true;
    data->append(buffer, static_cast<size_t>(got));
    if (data->size() > kLargestFileSize) {
      *error = path + ": grew beyond what an attachment can record while being read";
      return false;
    }
  }
}

}  // namespace

uint64_t LargestStoredObject() {
  // This is worked out once per process, on the first call, from the length limit a fresh
  // in-memory connection reports.
  static const uint64_t limit = [] {
    uint64_t length = 1000000000;  // SQLite's default when the query below fails
    sqlite3* db = nullptr;
    if (sqlite3_open(":memory:", &db) == SQLITE_OK) {
      int value = sqlite3_limit(db, SQLITE_LIMIT_LENGTH, -1);
      if (value > 0) length = static_cast<uint64_t>(value);
    }
    sqlite3_close(db);
    // With the 1000000000 default this gives 999998976 bytes.
    return length > kRowRoom ? length - kRowRoom : 0;
  }();
  return limit;
}

bool CheckAttachmentFile(const std::string& path, uint16_t compression, std::string* error) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  return CheckStat(path, st, compression, error);
}

bool LoadAttachmentFile(const std::string& path, uint16_t compression, AttachmentFile* out,
                        std::string* error) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  struct stat st;
  std::string data;
  bool ok = true;
  if (fstat(fd, &st) != 0) {
    *error = path + ": " + std::strerror(errno);
    ok = false;
  }
  // Short-circuiting keeps a failed fstat from reaching CheckStat with an unset st, and keeps a
  // failed check from reading the file.
  ok = ok && CheckStat(path, st, compression, error) &&
       ReadAll(fd, path, static_cast<uint64_t>(st.st_size), &data, error);
  close(fd);
  if (!ok) return false;

  out->name = BaseName(path);
  // The cast cannot overflow, because ReadAll fails once the data passes UINT32_MAX bytes.
  out->fileSize = static_cast<uint32_t>(data.size());
  out->modified = static_cast<int64_t>(st.st_mtim.tv_sec);
  // The digest is taken over the uncompressed bytes, so it does not depend on the compression
  // chosen.
  if (!Sha256Of(data, &out->digest)) {
    *error = path + ": computing its SHA-256 failed";
    return false;
  }
  if (compression == ZDX_COMPRESSION_NONE) {
    out->stored = std::move(data);
  } else if (!ZdxCompress(data, compression, &out->stored)) {
    *error = path + ": compression failed";
    return false;
  }
  if (out->stored.size() > LargestStoredObject()) {
    *error = SizeLimitMessage(path, out->stored.size());
    // The oversized stored bytes are cleared so that a failed load does not keep them in out.
    out->stored.clear();
    return false;
  }
  return true;
}
