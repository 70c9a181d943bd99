// Where a generated server keeps its databases: mail files, application databases and
// an archive below them in nested folders, and a few system databases at the top.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Relative paths of `count` databases in generation order, for example
// "mail/user0000.zdx", "apps/app0000.zdx", "apps/archive/arch0000.zdx", "names.zdx".
std::vector<std::string> GeneratedDatabasePaths(uint32_t count);
