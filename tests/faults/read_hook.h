// A test-only injector of read errors on one file: while armed, reads (read, pread) of a
// descriptor open on `path` fail with EIO once `failAfter` bytes of it were read. It
// replaces the C library's read and pread in the test executable (a sanitizer's own
// interceptors of them give way to a program's definitions) and forwards to glibc's.
#pragma once

#include <cstdint>
#include <string>

struct ReadFaultPlan {
  std::string path;        // the file whose reads fail (as the descriptor's link names it)
  uint64_t failAfter = 0;  // bytes given before the first failure
  uint64_t given = 0;      // bytes of the file read so far
  uint64_t failed = 0;     // reads refused
};

bool ReadHookAvailable();
// Arms the injector with `plan` (nullptr disarms); the calling thread only.
void ReadHookArm(ReadFaultPlan* plan);
