// A read-only stream over bytes in memory whose reads fail (EIO) once a given number of
// bytes were given: a data file whose reading breaks off midway.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

struct FailingSource {
  std::string bytes;
  size_t failAfter;
  size_t at = 0;
};

// The stream (to be closed with fclose); `source` must outlive it.
FILE* OpenFailingFile(FailingSource* source);
