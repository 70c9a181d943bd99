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

namespace {

// One bit (the top bit of its byte) for each '*' among the eight bytes of `word`.
uint64_t starBits(uint64_t word) {
  constexpr uint64_t STARS = 0x2a2a2a2a2a2a2a2aull;
  constexpr uint64_t LOW7 = 0x7f7f7f7f7f7f7f7full;
  const uint64_t x = word ^ STARS;  // a zero byte where there was a star
  return ~(((x & LOW7) + LOW7) | x | LOW7);
}

}  // namespace

size_t SplitRecordFields(const char* text, size_t length, std::string_view* fields,
                         size_t maxFields) {
  size_t count = 0;
  size_t start = 0;  // where the current run of other characters begins
  auto star = [&](size_t at) {
    if (at > start) fields[count++] = std::string_view(text + start, at - start);
    start = at + 1;
    return count == maxFields;
  };
  size_t base = 0;
  for (; base + 8 <= length; base += 8) {
    uint64_t word;
    memcpy(&word, text + base, 8);
    for (uint64_t bits = starBits(word); bits != 0; bits &= bits - 1) {
      if (star(base + static_cast<size_t>(__builtin_ctzll(bits)) / 8)) return count;
    }
  }
  for (; base < length; ++base) {
    if (text[base] == '*' && star(base)) return count;
  }
  if (length > start && count < maxFields)
    fields[count++] = std::string_view(text + start, length - start);
  return count;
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
