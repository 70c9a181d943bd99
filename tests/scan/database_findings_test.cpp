// DatabaseFindings holds one database's findings until its search completed: told
// later, they must reach the sinks exactly as found (every field, names of any length up
// to 255 bytes, failures and damaged notes in their place), and a cleared one tells
// nothing.
#include "scan/database_findings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "estimate/catalogue.h"
#include "tests/support/entry_builder.h"

namespace {

// Writes each event it hears as one line.
struct Recorder final : Sink {
  void attachment(const AttachmentFound& e) override {
    const AttachmentEntry& a = e.entry;
    lines.push_back("A " + std::string(a.name) + " " + std::to_string(a.key) + " " +
                    std::to_string(a.nameLength) + " " + std::to_string(a.fileSize) + " " +
                    std::to_string(a.storedSize) + " " + std::to_string(a.compressionType) +
                    " " + std::to_string(a.refCount) + " " + std::to_string(e.hash));
  }
  void attachmentFailed(const char* name, const char* path, uint16_t status) override {
    lines.push_back("F " + std::string(name) + " " + path + " " + std::to_string(status));
  }
  void noteDamaged() override { lines.push_back("D"); }
  std::vector<std::string> lines;
};

// Every field differs from entry to entry, the declared name length from the name's.
AttachmentEntry entryNamed(const std::string& name, uint32_t n) {
  AttachmentEntry e = TestEntry(name, 1000 * n, 700 * n + 1, static_cast<uint16_t>(n % 5), n);
  setEntrySizes(&e, e.nameLength + n, e.fileSize, e.storedSize, e.compressionType);
  return e;
}

TEST(DatabaseFindings, TellsEverythingAsFoundAndThenNothing) {
  Recorder direct, later;
  DatabaseFindings findings;
  const std::vector<std::string> names = {"a.pdf", "", std::string(255, 'x'), "b.doc"};
  for (uint32_t n = 0; n < names.size(); ++n) {
    AttachmentEntry e = entryNamed(names[n], n);
    AttachmentFound found{e, catalogueHash(e) + n};
    for (Sink* s : {static_cast<Sink*>(&direct), static_cast<Sink*>(&findings)}) {
      s->attachment(found);
      if (n == 1) s->attachmentFailed("lost.bin", "db.zdx", 0x10a);
      if (n == 2) s->noteDamaged();
    }
  }
  EXPECT_FALSE(findings.lost());
  findings.tell(later, "db.zdx", nullptr);
  EXPECT_EQ(later.lines, direct.lines);

  Recorder after;
  findings.tell(after, "db.zdx", nullptr);
  EXPECT_TRUE(after.lines.empty());

  findings.noteDamaged();
  findings.clear();
  findings.tell(after, "db.zdx", nullptr);
  EXPECT_TRUE(after.lines.empty());
}

}  // namespace
