// The name of the attachment data file, made from the current date and time.
#include <cstdio>
#include <cstring>

#include "datafile/writer.h"
#include "runtime/rt.h"

void MakeDataFileName(char* out, size_t size) {
  if (out == nullptr || size == 0) return;
  RtTimeDate now;
  RtTimeNow(&now);
  char text[80];
  uint16_t length = 0;
  if (RtTimeText(nullptr, nullptr, &now, text, sizeof text, &length) != 0) length = 0;
  if (length >= sizeof text) length = sizeof text - 1;
  text[length] = '\0';

  snprintf(out, size, "VELKEST_%s.csv", text);
  // The time text holds blanks and colons, which do not belong in a file name.
  for (char* c = out; *c != '\0'; ++c) {
    if (strchr(",*\\/:; ?<>|", *c) != nullptr) *c = '_';
  }
}
