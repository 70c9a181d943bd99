// Texts of the runtime's statuses (RtStatusText, RtStatusTextCheck).
#include <cstdio>
#include <cstring>

#include "runtime/rt.h"

namespace {

// Returns nullptr for any code not listed, which RtStatusText then shows in hex instead.
const char* TextOf(uint32_t error) {
  switch (error) {
    case 0:
      return "No error";
    case RT_ERR_NOT_INITIALISED:
      return "The database runtime is not initialised";
    case RT_ERR_ALREADY_INITIALISED:
      return "The database runtime is already initialised";
    case RT_ERR_NOT_FOUND:
      return "File or directory does not exist";
    case RT_ERR_NOT_ZDX:
      return "File is not a ZDX database";
    case RT_ERR_VERSION:
      return "ZDX database of an unsupported format version";
    case RT_ERR_OPEN:
      return "Database cannot be opened: permission denied";
    case RT_ERR_NOTE_DAMAGED:
      return "Note is damaged";
    case RT_ERR_READ:
      return "Database could not be read (truncated or damaged)";
    case RT_ERR_NOTE_NOT_FOUND:
      return "Note not found";
    case RT_ERR_OBJECT_NOT_FOUND:
      return "Attachment object not found";
    case RT_ERR_OBJECT_DAMAGED:
      return "Attachment object is damaged (size mismatch)";
    case RT_ERR_BAD_HANDLE:
      return "Invalid handle";
    case RT_ERR_PATH_TOO_LONG:
      return "Path is too long";
    case RT_ERR_FORMULA:
      return "Formula not understood";
    case RT_ERR_DIRECTORY:
      return "Directory could not be read";
    case RT_ERR_LOG:
      return "Server log (ZDX_LOG) cannot be written";
    case RT_ERR_NO_MEMORY:
      return "Out of memory";
    case RT_ERR_BAD_ARGUMENT:
      return "Invalid argument";
    case RT_ERR_IS_DIRECTORY:
      return "Path is a directory, not a database";
    case RT_ERR_LOCKED:
      return "Database is locked by a writer";
    case RT_ERR_DATA_DIRECTORY:
      return "Data directory (ZDX_DATA_DIR) is not a usable directory";
    case RT_ERR_TIME:
      return "Date and time could not be converted";
    case RT_ERR_DISK_READ:
      return "Disk read error: the database file could not be read (I/O error, or cut short "
             "while read)";
    case RT_ERR_NO_MORE_ITEMS:
      return "No more items";
    default:
      return nullptr;
  }
}

}  // namespace

// Only the bits under RT_ERROR_MASK choose the text and form the result, so other bits of the
// status change neither. The masked code is returned even when buffer is null or size is 0, so the
// call also serves just to extract it. snprintf cuts the text to size - 1 bytes and always
// terminates it.
uint32_t RtStatusText(uint32_t status, char* buffer, uint16_t size) {
  uint32_t error = status & RT_ERROR_MASK;
  if (buffer && size > 0) {
    const char* text = TextOf(error);
    if (text) {
      // The text is passed through "%s" rather than used as the format itself.
      std::snprintf(buffer, size, "%s", text);
    } else {
      // An unlisted code c shows as "Unknown runtime error 0x" followed by c in hex.
      std::snprintf(buffer, size, "Unknown runtime error 0x%x", error);
    }
  }
  return error;
}

// Gives exactly what RtStatusText gives, for the same arguments.
uint32_t RtStatusTextCheck(uint32_t status, char* buffer, uint16_t size) {
  return RtStatusText(status, buffer, size);
}
