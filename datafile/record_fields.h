// Field splitting and conversion of one data file record, in place over the piece.
//
// Fields are the runs of characters between asterisks: leading and repeated asterisks
// are skipped, so no field is ever empty. The line end is not removed: it stays in the
// last field, where the number conversion ignores it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

class FieldCursor {
 public:
  FieldCursor(const char* text, size_t length) : pos_(text), end_(text + length) {}
  // The next field; false when none is left.
  bool next(std::string_view* field);

 private:
  const char* pos_;
  const char* end_;
};

// The first (at most maxFields) fields of a record at once, as FieldCursor would give
// them one after another; returns how many there are. A whole record is looked at eight
// bytes at a time, which is what makes the attachment records cheap to read.
size_t SplitRecordFields(const char* text, size_t length, std::string_view* fields,
                         size_t maxFields);

// Lenient decimal conversion: leading white space skipped, an optional sign, digits up
// to the first other character; no digits gives 0. Accumulates modulo 2^32, so any
// value written as "%d" of 32 bits reads back as the same bits, and longer digit runs
// wrap instead of overflowing.
uint32_t ParseRecordNumber(std::string_view field);

// Copies the field's first 255 bytes into out (which holds at least 256) and
// terminates it.
void CopyRecordText(std::string_view field, char* out);
