// Bounded copy of a terminated text into a fixed buffer: at most size-1 bytes, always
// terminated. Paths and names are cut here only where the callers have already made
// sure the text fits, or where a cut copy is what the record keeps.
#pragma once

#include <cstddef>
#include <cstring>

inline void copyText(char* out, size_t size, const char* text) {
  if (size == 0) return;
  size_t length = strnlen(text, size - 1);
  std::memcpy(out, text, length);
  out[length] = '\0';
}
