// Finding the databases below a directory for the directory search.
#pragma once

#include <string>
#include <vector>

#include "runtime/rt.h"

namespace rt {

// Every regular file below `root` whose name ends in ".zdx" (any letter case), hidden
// ones included, descending into subdirectories but not through symbolic links to
// directories. Paths are relative to root, '/'-separated, sorted by their bytes. An
// unreadable subdirectory is skipped with a warning on standard error; an unreadable
// root fails with RT_ERR_DIRECTORY.
RtStatus ListDatabases(const std::string& root, std::vector<std::string>* relativePaths);

// The "$Path" of a database found below `root`: relative to the data directory when
// the file lies under it, else absolute.
std::string DatabasePathValue(const std::string& root, const std::string& relative,
                              const std::string& dataDirectory);

}  // namespace rt
