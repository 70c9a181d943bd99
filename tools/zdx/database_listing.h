// Reads one ZDX database through the runtime layer, the way the estimator does, into a
// plain description that zdx list prints: the database size and every matching note
// with its $FILE items, damaged notes and unknown objects included.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/rt.h"

enum class ItemKind {
  kAttachment,  // type word 3 with a complete descriptor and name
  kOtherType,   // another type word: not an attachment, skipped by the estimator
  kUnreadable,  // the value could not be read or is shorter than it says
};

struct ListedItem {
  ItemKind kind = ItemKind::kUnreadable;
  uint16_t typeWord = 0;
  std::string name;  // the stored name bytes (nameLength of them)
  uint32_t objectId = 0;
  uint16_t objectType = 0;
  uint16_t compression = 0;
  uint32_t fileSize = 0;
  RtStatus sizeStatus = 0;  // of RtObjectSize; storedSize is valid when 0
  uint32_t storedSize = 0;
};

struct ListedNote {
  uint32_t noteId = 0;
  RtStatus openStatus = 0;  // non-zero: the note could not be opened (263: damaged)
  RtStatus walkStatus = 0;  // an item walk that ended other than normally
  std::vector<ListedItem> items;
};

struct DatabaseListing {
  RtStatus sizeStatus = 0;  // of RtDbSize; info is valid when 0
  RtDbInfo info{};
  std::vector<ListedNote> notes;
};

// "0x107: <text>" for a runtime status.
std::string StatusDescription(RtStatus status);

// Fills listing for the database at path (made absolute, so the data directory setting
// does not redirect it). Returns false with a message when the runtime cannot start or the
// database cannot be opened or searched.
bool ReadDatabaseListing(const std::string& path, DatabaseListing* listing, std::string* error);
