// Two independent ways for zdx tests to read a database back: through the runtime layer
// (what the estimator sees) and straight from SQLite (the stored bytes themselves).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SeenAttachment {
  uint32_t noteId = 0;
  std::string name;
  uint32_t fileSize = 0;
  uint32_t storedSize = 0;
  uint16_t compression = 0;
  int64_t modified = 0;
  uint32_t objectId = 0;
};

struct SeenDatabase {
  bool opened = false;
  uint32_t sizeKb = 0;
  uint32_t damagedNotes = 0;
  std::vector<SeenAttachment> attachments;  // type-3 $FILE items of selected notes
};

// Walks the database with the runtime: @Attachments search, notes, $FILE items, object
// sizes. Test failures are recorded for unexpected statuses.
SeenDatabase ReadWithRuntime(const std::string& path);

// Raw rows, read with SQLite.
struct RawObject {
  uint32_t storedSize = 0;
  bool sparse = false;
  std::string data;
};
RawObject ReadObject(const std::string& path, uint32_t objectId);

// Runs one query and returns its first column of every row as text.
std::vector<std::string> QueryColumn(const std::string& path, const std::string& sql);

// Inflates raw deflate data (every compression code but None is raw deflate).
std::string Inflate(const std::string& compressed);
