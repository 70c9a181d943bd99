// Field splitting, number conversion and text copying for the record reader.
#include "datafile/record_fields.h"

#include <cstring>

#include "datafile/record_line.h"

bool FieldCursor::next(std::string_view* field) {
  while (pos_ < end_ && *pos_ == '*') ++pos_;
  if (pos_ == end_) return false;
  const char* start = pos_;
  const void* star = memchr(pos_, '*', static_cast<size_t>(end_ - pos_));
  pos_ = star ? static_cast<const char*>(star) : end_;
  *field = std::string_view(start, static_cast<size_t>(pos_ - start));
  return true;
}

uint32_t ParseRecordNumber(std::string_view field) {
  // Most numbers are plain digits up to the end of the field or the line end.
  size_t i = 0;
  uint32_t plain = 0;
  while (i < field.size() && static_cast<unsigned char>(field[i] - '0') < 10)
    plain = plain * 10u + static_cast<uint32_t>(field[i++] - '0');
  if (i != 0) return plain;
  auto isBlank = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
  };
  while (i < field.size() && isBlank(field[i])) ++i;
  bool negative = false;
  if (i < field.size() && (field[i] == '+' || field[i] == '-')) {
    negative = field[i] == '-';
    ++i;
  }
  uint32_t value = 0;
  for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i) {
    value = value * 10u + static_cast<uint32_t>(field[i] - '0');
  }
  return negative ? 0u - value : value;
}

void CopyRecordText(std::string_view field, char* out) {
  size_t n = field.size() < RECORD_TEXT_MAX ? field.size() : RECORD_TEXT_MAX;
  memcpy(out, field.data(), n);
  out[n] = '\0';
}
