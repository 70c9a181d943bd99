// The read-error injector of the fault tests: a pointer to the test's plan, per thread,
// is the one piece of state a replacement read can reach.
#include "tests/faults/read_hook.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>

extern "C" {
ssize_t __read(int fd, void* buffer, size_t size);
ssize_t __pread64(int fd, void* buffer, size_t size, off_t offset);
}

namespace {

thread_local ReadFaultPlan* armed = nullptr;

bool isTarget(int fd) {
  char link[64];
  char target[PATH_MAX];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, target, sizeof target - 1);
  if (n < 0) return false;
  target[n] = '\0';
  return armed->path == target;
}

// How much of a read of `size` bytes may go through; -1: the read fails.
ssize_t allowed(int fd, size_t size) {
  ReadFaultPlan* plan = armed;
  if (plan == nullptr || !isTarget(fd)) return static_cast<ssize_t>(size);
  if (plan->given >= plan->failAfter) {
    ++plan->failed;
    errno = EIO;
    return -1;
  }
  uint64_t left = plan->failAfter - plan->given;
  return static_cast<ssize_t>(size < left ? size : left);
}

ssize_t counted(ssize_t got) {
  if (armed != nullptr && got > 0) armed->given += static_cast<uint64_t>(got);
  return got;
}

}  // namespace

extern "C" {
ssize_t read(int fd, void* buffer, size_t size) {
  ssize_t may = allowed(fd, size);
  if (may < 0) return -1;
  ssize_t got = __read(fd, buffer, static_cast<size_t>(may));
  return armed != nullptr && isTarget(fd) ? counted(got) : got;
}
ssize_t pread64(int fd, void* buffer, size_t size, off_t offset) {
  ssize_t may = allowed(fd, size);
  if (may < 0) return -1;
  ssize_t got = __pread64(fd, buffer, static_cast<size_t>(may), offset);
  return armed != nullptr && isTarget(fd) ? counted(got) : got;
}
ssize_t pread(int fd, void* buffer, size_t size, off_t offset) {
  return pread64(fd, buffer, size, offset);
}
}

bool ReadHookAvailable() { return true; }
void ReadHookArm(ReadFaultPlan* plan) { armed = plan; }
