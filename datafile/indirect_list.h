// The indirect file of -a: a text file naming one attachment data file per line.
//
// Lines are read with room for 255 characters; a longer line comes in pieces of 255,
// each taken as a name. A line of fewer than two characters, counting its newline,
// ends the list (an empty line stops it even when more lines follow). The newline (and
// a CR just before it, as text mode reads CR LF line ends) is removed; nothing else is
// trimmed, so blanks around a name belong to it. The newline alone that follows a piece of
// exactly 255 characters ends that long line; it is not taken for an empty line, so the names
// after a long line are still read.
#pragma once

#include <cstddef>
#include <cstdio>

#include "common/limits.h"

constexpr size_t LISTED_NAME_CAPACITY = TEXT_CAPACITY;

class IndirectList {
 public:
  explicit IndirectList(FILE* file) : file_(file) {}
  // The next name into name (LISTED_NAME_CAPACITY bytes); false when the list ends.
  bool next(char* name);

 private:
  FILE* file_;
  bool insideLongLine_ = false;
};
