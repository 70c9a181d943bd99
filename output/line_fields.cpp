// Fixed-width report lines: a blank-filled line buffer and fields placed at columns.
#include <cstring>

#include "output/report_output.h"

void BlankLine(char* line, int32_t width) {
  if (line == nullptr || width <= 0) return;
  memset(line, ' ', static_cast<size_t>(width));
  line[width - 1] = '\0';
}

// The line is lineWidth bytes and its last byte holds the terminator that BlankLine
// put there; nothing placed here ever writes over it or past it, so a field that
// ends exactly at the line's width loses its last character rather than leaving the
// line unterminated.
void PlaceField(char* line, int32_t lineWidth, const char* text, int32_t column,
                int32_t fieldWidth, bool terminate, uint16_t align) {
  if (line == nullptr || lineWidth <= 0 || column < 0 || fieldWidth < 0) return;
  if (static_cast<int64_t>(column) + fieldWidth > lineWidth) return;
  if (text == nullptr) text = "";

  const size_t length = strlen(text);
  const size_t width = static_cast<size_t>(fieldWidth);
  size_t start = 0;
  size_t offset = 0;
  switch (align) {
    case ALIGN_RIGHT:
      if (length < width) offset = width - length;
      break;
    case ALIGN_CENTRE:
      if (length < width) offset = (width - length) / 2;
      break;
    case ALIGN_RIGHTMOST:
      if (length > width) start = length - width;
      break;
    default:
      break;
  }
  size_t count = length - start < width ? length - start : width;
  const size_t at = static_cast<size_t>(column) + offset;
  const size_t lastUsable = static_cast<size_t>(lineWidth) - 1;  // the terminator's byte
  if (at >= lastUsable) {
    count = 0;
  } else if (at + count > lastUsable) {
    count = lastUsable - at;
  }
  if (count == 0) {
    // Nothing to copy: the terminator, when asked for, goes at the column itself.
    if (terminate && static_cast<size_t>(column) <= lastUsable) line[column] = '\0';
    return;
  }
  memcpy(line + at, text + start, count);
  if (terminate) line[at + count] = '\0';
}
