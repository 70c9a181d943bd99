// Counting the databases of an -i list before the walk starts, for the progress line's
// "N of M" (a directory search says how many it found itself). Only runs that draw
// progress count.
#pragma once

#include <cstdint>
#include <cstdio>

// The lines of an -i list up to its first empty line; the list is rewound to its start.
// 0 when the list cannot be rewound (a pipe): it is then not read ahead at all.
uint32_t CountListedDatabases(FILE* list);
