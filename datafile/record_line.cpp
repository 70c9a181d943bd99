// RecordLine: formats a record without printf, since a -c run writes one record per
// attachment and tens of millions of them are possible.
#include "datafile/record_line.h"

#include <cstring>

RecordLine::RecordLine(const char* type) {
  size_t n = strnlen(type, 8);
  memcpy(buffer_, type, n);
  length_ = n;
}

void RecordLine::text(const char* value) {
  buffer_[length_++] = '*';
  if (value == nullptr || value[0] == '\0') {
    buffer_[length_++] = ' ';
    return;
  }
  for (size_t i = 0; i < RECORD_TEXT_MAX && value[i] != '\0'; ++i) {
    char c = value[i];
    // These bytes would move later fields or end the record early on reading.
    if (c == '*' || c == '\r' || c == '\n') c = '_';
    buffer_[length_++] = c;
  }
}

void RecordLine::number(uint32_t value) {
  buffer_[length_++] = '*';
  // "%d" of the 32 bits: the high bit set reads as a negative number.
  uint32_t magnitude = value;
  if (value & 0x80000000u) {
    buffer_[length_++] = '-';
    magnitude = 0u - value;
  }
  char digits[10];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  while (count > 0) buffer_[length_++] = digits[--count];
}

bool RecordLine::writeTo(FILE* file) {
  buffer_[length_++] = '\n';
  size_t written = fwrite(buffer_, 1, length_, file);
  return written == length_ && !ferror(file);
}
