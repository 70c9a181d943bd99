// Small ZDX databases for tests, described in a few lines and written with ZdxWriter.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct FixtureAttachment {
  std::string name;
  uint32_t fileSize = 0;
  uint32_t storedSize = 0;  // the object's stored_size
  uint16_t compression = 0;
  bool sparse = true;       // false: write storedSize real bytes (keep those small)
};

struct FixtureNote {
  std::vector<FixtureAttachment> attachments;
  uint16_t noteClass = 1;
  // Extra items written before the attachments: (name, whole value incl. type word).
  std::vector<std::pair<std::string, std::string>> rawItems;
};

// Creates path (parent folders too) holding the notes in order (note ids 1, 2, ...).
// Fails the current test (ADD_FAILURE) and returns false on any error.
bool MakeZdx(const std::string& path, const std::vector<FixtureNote>& notes);
