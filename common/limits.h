// The sizes every part of velkest agrees on, each named once.
//
// Texts that travel through the run (database paths, attachment names, data-file text
// fields, names listed in files) keep at most TEXT_MAX bytes; buffers for them hold
// TEXT_CAPACITY. Names typed on the command line (-a, -i, -o) and the full paths made of
// them must fit FILE_NAME_CAPACITY. Report lines are built in LINE_WIDTH-byte buffers,
// so they print at most LINE_WIDTH - 1 characters.
#pragma once

#include <cstddef>

constexpr size_t TEXT_MAX = 255;
constexpr size_t TEXT_CAPACITY = TEXT_MAX + 1;
constexpr size_t FILE_NAME_CAPACITY = 128;
constexpr int LINE_WIDTH = 80;
