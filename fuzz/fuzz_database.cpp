// Fuzz target: the runtime opening and scanning an arbitrary file as a ZDX database,
// through the whole program (open, formula, note search, item walk, object sizes,
// report, data file and its analysis).
//
// Input: one mode byte, then either the raw bytes of the file (mode & 3 == 0) or a
// small program that builds a ZDX database with the writer and then damages it: notes,
// objects, sound and ill-declared attachments, raw items of any name and value, SQL
// edits that break the format's rules, and byte patches or a cut of the written file.
// Mode bits 4, 8, 16, 32, 64 choose -v, -c (with an analysis of the data file
// afterwards), a directory run instead of a single database, -p and -o.
//
// Invariant checked on every input: the database file is byte-identical after the
// run and nothing new appears beside it.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "tools/zdxwriter.h"

namespace {

constexpr int kMaxOps = 64;

// SQL edits a damaged or hostile file may carry.
const char* const kEdits[] = {
    "UPDATE objects SET data = zeroblob(3) WHERE object_id = 1",
    "DELETE FROM objects WHERE object_id = 1",
    "UPDATE items SET value = substr(value, 1, 20) WHERE note_id = 1",
    "DELETE FROM notes WHERE note_id = 1",
    "INSERT INTO items VALUES (77, 0, '$FILE', x'0300')",
    "UPDATE objects SET stored_size = 4294967295",
    "UPDATE items SET value = x'03'",
    "PRAGMA user_version = 2",
    "PRAGMA application_id = 1",
    "DROP INDEX items_by_name",
    "UPDATE notes SET note_class = 1",
    "UPDATE items SET name = '$FILE'",
    "INSERT INTO objects VALUES (4294967295, 0, 4294967295, NULL)",
    "UPDATE items SET value = CAST(value AS TEXT)",
    "UPDATE items SET value = 12345",
    "UPDATE objects SET data = 'abc', stored_size = 3",
    "CREATE TABLE extra(x)",
    "UPDATE items SET seq = seq + 100000",
    "UPDATE items SET name = name || x'00'",
    "INSERT INTO notes VALUES (4294967295, 1)",
    "UPDATE objects SET data = x'00', stored_size = 0",
    "DROP TABLE objects",
    "ALTER TABLE notes ADD COLUMN extra TEXT",
    "UPDATE items SET value = zeroblob(70000) WHERE seq = 0",
};

class Bytes {
 public:
  explicit Bytes(std::string_view data) : data_(data) {}
  bool empty() const { return pos_ >= data_.size(); }
  uint8_t u8() { return pos_ < data_.size() ? static_cast<uint8_t>(data_[pos_++]) : 0; }
  uint16_t u16() { return static_cast<uint16_t>(u8() | (u8() << 8)); }
  uint32_t u32() { return u16() | (static_cast<uint32_t>(u16()) << 16); }
  // A length byte, then that many bytes.
  std::string text() {
    size_t wanted = u8();  // read before the rest is measured
    size_t n = std::min(wanted, data_.size() - std::min(pos_, data_.size()));
    std::string s(data_.substr(pos_, n));
    pos_ += n;
    return s;
  }

 private:
  std::string_view data_;
  size_t pos_ = 0;
};

struct Patch {
  uint16_t offset;
  uint8_t value;
};

// Builds the database at path from the program in `in`. The writer's own refusals
// are part of the game and ignored.
void buildDatabase(const std::string& path, Bytes& in) {
  std::string error;
  std::unique_ptr<ZdxWriter> writer = ZdxWriter::Create(path, &error);
  if (!writer) return;
  writer->Exec("PRAGMA synchronous = OFF");
  uint32_t notes = 0;
  std::vector<Patch> patches;
  int32_t cutAt = -1;
  for (int op = 0; op < kMaxOps && !in.empty(); ++op) {
    switch (in.u8() % 8) {
      case 0: {
        uint32_t id = 0;
        if (writer->AddNote(in.u8() % 4, &id)) notes = id;
        break;
      }
      case 1: {
        uint16_t type = in.u8() % 3;
        uint32_t stored = in.u32();
        uint32_t id = 0;
        if (in.u8() & 1) {
          writer->AddObject(type, stored, nullptr, &id);
        } else {
          std::string bytes(stored % 64, 'x');
          writer->AddObject(type, static_cast<uint32_t>(bytes.size()), bytes.data(), &id);
        }
        break;
      }
      case 2: {
        uint32_t note = notes == 0 ? 1 : 1 + in.u8() % notes;
        std::string name = in.text();
        uint16_t declared = in.u16();
        uint32_t object = in.u8();
        uint32_t fileSize = in.u32();
        uint16_t compression = in.u8() % 6;
        uint16_t objectType = in.u8() % 3;
        writer->AddAttachmentItemDeclared(note, name, declared, object, fileSize, compression,
                                          0, objectType);
        break;
      }
      case 3: {
        uint32_t note = notes == 0 ? 1 : 1 + in.u8() % notes;
        static const char* const kNames[] = {"$FILE", "Subject", "$file", ""};
        uint8_t pick = in.u8();
        std::string name = pick < 4 ? kNames[pick] : in.text();
        writer->AddRawItem(note, name, in.text());
        break;
      }
      case 4:
        writer->Exec(kEdits[in.u8() % (sizeof kEdits / sizeof kEdits[0])]);
        break;
      case 5:
        patches.push_back(Patch{in.u16(), in.u8()});
        break;
      case 6:
        cutAt = in.u16();
        break;
      case 7: {
        uint32_t note = notes == 0 ? 1 : 1 + in.u8() % notes;
        std::string name = in.text();
        uint32_t id = 0;
        if (writer->AddObject(0, in.u32(), nullptr, &id)) {
          writer->AddAttachmentItem(note, name, id, in.u32(), in.u8() % 4, 0);
        }
        break;
      }
    }
  }
  writer->Close();
  writer.reset();
  if (patches.empty() && cutAt < 0) return;
  std::string bytes = FuzzReadFile(path);
  for (const Patch& p : patches) {
    if (p.offset < bytes.size()) bytes[p.offset] = static_cast<char>(p.value);
  }
  if (cutAt >= 0 && static_cast<size_t>(cutAt) < bytes.size()) bytes.resize(cutAt);
  FuzzWriteFile(path, bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& dir = FuzzWorkDir();
  if (size == 0) return 0;
  const uint8_t mode = data[0];
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string server = dir + "/srv";
  const std::string database = server + "/db.zdx";
  FuzzClearDirectory(dir, {});
  mkdir(server.c_str(), 0755);

  if ((mode & 3) == 0) {
    FuzzWriteFile(database, rest);
  } else {
    Bytes in(rest);
    buildDatabase(database, in);
  }

  std::vector<std::string> args;
  if (!(mode & 16)) args.push_back("db.zdx");
  if (mode & 4) args.push_back("-v");
  if (mode & 8) args.push_back("-c");
  if (mode & 32) args.insert(args.end(), {"-p", "50"});
  if (mode & 64) args.insert(args.end(), {"-o", "report.txt"});

  const std::string before = FuzzReadFile(database);
  const std::vector<std::string> listing = FuzzListDirectory(server);
  FuzzRunVelkest(args, server);
  if (FuzzReadFile(database) != before) FuzzFail("the scan changed the database", database);
  if (FuzzListDirectory(server) != listing) FuzzFail("the scan left files beside", server);

  if (mode & 8) {
    // Read the data file back: the analyzer must take whatever the scan wrote.
    for (const std::string& name : FuzzListDirectory(dir)) {
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".csv") == 0) {
        FuzzRunVelkest({"-a", name, "-v"}, server);
      }
    }
  }
  return 0;
}
