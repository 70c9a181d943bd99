// Counting the databases a walk will go through, before it starts, for the progress
// line's "N of M". Cheap: no database is opened. Only runs that draw progress count.
#pragma once

#include <cstdint>
#include <cstdio>

// The files whose name ends in .zdx (any case) below directory, by the walk's rules
// (links to directories are not followed, links to files count, unreadable folders are
// passed over silently). A relative directory is taken against the data directory; 0
// when it cannot be read.
uint32_t CountDatabaseFiles(const char* directory);

// The lines of an -i list up to its first empty line; the list is rewound to its start.
// 0 when the list cannot be rewound (a pipe): it is then not read ahead at all.
uint32_t CountListedDatabases(FILE* list);
