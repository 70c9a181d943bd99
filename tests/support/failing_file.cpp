// A stream whose reads fail after a given number of bytes, over fopencookie.
#include "tests/support/failing_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

ssize_t readFailing(void* cookie, char* buffer, size_t size) {
  FailingSource& source = *static_cast<FailingSource*>(cookie);
  if (source.at >= source.failAfter) {
    errno = EIO;
    return -1;
  }
  const size_t n =
      std::min({size, source.failAfter - source.at, source.bytes.size() - source.at});
  std::memcpy(buffer, source.bytes.data() + source.at, n);
  source.at += n;
  return static_cast<ssize_t>(n);
}

}  // namespace

FILE* OpenFailingFile(FailingSource* source) {
  cookie_io_functions_t io{};
  io.read = readFailing;
  return fopencookie(source, "rb", io);
}
