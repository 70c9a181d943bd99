// Internal path helpers of the runtime: the data directory and how a database path
// given by a caller is resolved against it.
#pragma once

#include <string>

#include "runtime/rt.h"

namespace rt {

// The data directory (ZDX_DATA_DIR, else the current directory), absolute and
// lexically normal, without a trailing separator (except for "/").
RtStatus DataDirectory(std::string* out);
// "" is the data directory; a relative path is taken against it; an absolute path
// stays as it is. The result is absolute and lexically normal.
RtStatus ResolveDatabasePath(const char* path, std::string* out);
// Copies text into buffer when it fits (with its terminator); otherwise buffer gets ""
// and the result is RT_ERR_PATH_TOO_LONG.
RtStatus CopyOut(const std::string& text, char* buffer, size_t size);

}  // namespace rt
