// MakeZdx: writes a small ZDX database from a FixtureNote description, for tests.
#include "tests/support/zdx_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

#include "tools/zdxwriter.h"

namespace {

// A fixed modification time keeps fixtures byte-for-byte reproducible.
constexpr int64_t FIXTURE_MODIFIED = 1700000000;

// Real object bytes: a repeating pattern, so equal sizes give equal contents.
std::string PatternBytes(uint32_t size) {
  std::string bytes(size, '\0');
  // Byte i is 'a' plus i mod 26, so a size of 28 gives the alphabet followed by "ab".
  for (uint32_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + i % 26);
  return bytes;
}

}  // namespace

bool MakeZdx(const std::string& path, const std::vector<FixtureNote>& notes) {
  std::error_code ec;
  std::filesystem::path parent = std::filesystem::path(path).parent_path();
  // Parent folders are made best-effort, and a failure there shows up as Create's error instead.
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  std::string error;
  std::unique_ptr<ZdxWriter> writer = ZdxWriter::Create(path, &error);
  if (!writer) {
    ADD_FAILURE() << "MakeZdx: " << error;
    return false;
  }
  // Reports the stage and the writer's own error text, and returns false so each stage can end
  // with return fail(...).
  auto fail = [&](const char* what) {
    ADD_FAILURE() << "MakeZdx " << path << ": " << what << ": " << writer->error();
    return false;
  };
  for (const FixtureNote& note : notes) {
    // AddNote hands back the new note's id, under which this note's raw items and attachments are
    // then added.
    uint32_t noteId = 0;
    if (!writer->AddNote(note.noteClass, &noteId)) return fail("note");
    for (const auto& [name, value] : note.rawItems) {
      if (!writer->AddRawItem(noteId, name, value)) return fail("raw item");
    }
    for (const FixtureAttachment& a : note.attachments) {
      uint32_t objectId = 0;
      // A sparse object gets no bytes: AddObject receives nullptr and only the stored size,
      // otherwise storedSize pattern bytes.
      std::string bytes = a.sparse ? std::string() : PatternBytes(a.storedSize);
      if (!writer->AddObject(0, a.storedSize, a.sparse ? nullptr : bytes.data(), &objectId)) {
        return fail("object");
      }
      // The object id from AddObject links the item to its object, and fileSize may differ from
      // the object's storedSize.
      if (!writer->AddAttachmentItem(noteId, a.name, objectId, a.fileSize, a.compression,
                                     FIXTURE_MODIFIED)) {
        return fail("attachment");
      }
    }
  }
  // The writer commits only at Close, so a failure here fails the fixture even after every add
  // succeeded.
  if (!writer->Close()) return fail("commit");
  return true;
}
