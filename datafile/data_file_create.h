// Creating the attachment data file of a -c run without ever overwriting one: the name
// is VELKEST_<date>_<time>.csv, or when that exists (two runs in the same second),
// VELKEST_<date>_<time>_2.csv, _3 and so on. Each name is created exclusively (O_EXCL),
// so two processes started together cannot take the same file either.
#pragma once

#include <cstddef>
#include <cstdio>

#include "runtime/rt.h"

// Creates the first free name in the current directory; path receives its full path
// (capacity bytes). Returns the file open for writing, or nullptr: *status then holds
// the path construction's failure, or 0 with errno telling why the file was not made.
FILE* CreateDataFile(char* path, size_t capacity, RtStatus* status);
