// IndirectList: the names of an indirect file, one per line.
#include "datafile/indirect_list.h"

#include <cstring>

bool IndirectList::next(char* name) {
  for (;;) {
    if (file_ == nullptr || fgets(name, LISTED_NAME_CAPACITY, file_) == nullptr) {
      return false;
    }
    size_t length = strlen(name);
    bool endsLongLine = insideLongLine_ && strcmp(name, "\n") == 0;
    insideLongLine_ = length == LISTED_NAME_CAPACITY - 1 && name[length - 1] != '\n';
    if (endsLongLine) continue;
    if (length < 2) return false;
    if (name[length - 1] == '\n') name[length - 1] = '\0';
    return true;
  }
}
