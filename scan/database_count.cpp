// Counting an -i list's databases ahead of the walk.
#include "scan/database_count.h"

uint32_t CountListedDatabases(FILE* list) {
  if (list == nullptr) return 0;
  long start = std::ftell(list);
  if (start < 0 || std::fseek(list, start, SEEK_SET) != 0) return 0;
  uint32_t count = 0;
  size_t length = 0;  // characters of the current line, its newline included
  for (int c = std::fgetc(list);; c = std::fgetc(list)) {
    if (c == EOF) {
      if (length >= 2) ++count;
      break;
    }
    ++length;
    if (c == '\n') {
      if (length < 2) break;  // an empty line ends the list
      ++count;
      length = 0;
    }
  }
  std::clearerr(list);
  if (std::fseek(list, start, SEEK_SET) != 0) return 0;
  return count;
}
