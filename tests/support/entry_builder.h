// TestEntry: an attachment entry as the tests describe one, made by the scan's rule
// (entry_codec.h): the name kept up to 255 bytes, its declared length the name's, the
// key the name length plus the file size.
#pragma once

#include <cstdint>
#include <string_view>

#include "estimate/entry_codec.h"

inline AttachmentEntry TestEntry(std::string_view name, uint32_t fileSize, uint32_t storedSize,
                                 uint16_t compression = 0, uint32_t refCount = 0) {
  AttachmentEntry entry{};
  setEntryName(&entry, name.data(), name.size());
  setEntrySizes(&entry, static_cast<uint32_t>(name.size()), fileSize, storedSize, compression);
  entry.refCount = refCount;
  return entry;
}
