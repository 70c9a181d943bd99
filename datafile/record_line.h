// Builds one attachment data file record in a fixed buffer: the type, then fields
// separated by '*', then the newline. Used by the record writers only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "common/limits.h"

// Longest text field written; the reader keeps no more either.
constexpr size_t RECORD_TEXT_MAX = TEXT_MAX;

class RecordLine {
 public:
  explicit RecordLine(const char* type);
  // Appends "*" and the text: at most RECORD_TEXT_MAX bytes, '*', CR and LF written as
  // '_', an empty (or null) text as " ".
  void text(const char* value);
  // Appends "*" and the value as "%d" of its 32 bits.
  void number(uint32_t value);
  // Ends the record with "\n" and writes it; false when it was not written whole.
  bool writeTo(FILE* file);

 private:
  // Type, 6 separators, a text field and 5 numbers fit with room to spare.
  char buffer_[400];
  size_t length_ = 0;
};
