// IndirectList: the names of an indirect file, one per line.
#include "datafile/indirect_list.h"

#include <cstring>

bool IndirectList::next(char* name) {
  for (;;) {
    if (file_ == nullptr || fgets(name, LISTED_NAME_CAPACITY, file_) == nullptr) {
      return false;
    }
    size_t length = strlen(name);
    // A list saved with CR LF line ends reads as text mode reads it where line ends
    // are translated: the CR belongs to the line end, not to the name.
    if (length >= 2 && name[length - 2] == '\r' && name[length - 1] == '\n') {
      name[length - 2] = '\n';
      name[--length] = '\0';
    }
    bool endsLongLine = insideLongLine_ && strcmp(name, "\n") == 0;
    insideLongLine_ = length == LISTED_NAME_CAPACITY - 1 && name[length - 1] != '\n';
    if (endsLongLine) continue;
    if (length < 2) return false;  // an empty line, or a last line of one character
    if (name[length - 1] == '\n') name[length - 1] = '\0';
    return true;
  }
}
