// Fixture server and golden reports of the end-to-end tests.
#include "tests/e2e/e2e_server.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/support/zdx_fixture.h"
#include "tools/zdxwriter.h"

namespace {

// 4596 * 1024 = 4706304 bytes, which fits the uint32_t size AddObject takes.
constexpr uint32_t kPaddingObject = 4596u * 1024u;

// Reopens a database MakeZdx already wrote and adds an object with no data but a stored size of
// kPaddingObject, so no note refers to it. A failed open, add or close fails the calling test.
void addPadding(const std::string& path) {
  std::string error;
  auto writer = ZdxWriter::Open(path, &error);
  ASSERT_TRUE(writer) << error;
  uint32_t id = 0;
  ASSERT_TRUE(writer->AddObject(0, kPaddingObject, nullptr, &id)) << writer->error();
  ASSERT_TRUE(writer->Close()) << writer->error();
}

}  // namespace

void MakeTestServer(const TempDir& dir) {
  auto attachment = [](const char* name, uint32_t fileSize, uint32_t storedSize,
                       uint16_t compression) {
    FixtureAttachment a;
    a.name = name;
    a.fileSize = fileSize;
    a.storedSize = storedSize;
    a.compression = compression;
    return a;
  };
  auto note = [](std::vector<FixtureAttachment> attachments) {
    FixtureNote n;
    n.attachments = std::move(attachments);
    return n;
  };
  FixtureAttachment report = attachment("report.pdf", 52427, 41230, 2);
  FixtureAttachment notes = attachment("notes.txt", 1000, 600, 1);
  // 3000000000 is above the int range but below the uint32_t maximum of 4294967295.
  FixtureAttachment iso = attachment("big.iso", 3000000000u, 2500000000u, 0);
  ASSERT_TRUE(MakeZdx(dir.file("a.zdx"), {note({report, report}), note({notes})}));
  ASSERT_TRUE(MakeZdx(dir.file("mail/b.zdx"), {note({report, iso})}));
  // The padding goes in after MakeZdx has written each database's notes.
  addPadding(dir.file("a.zdx"));
  addPadding(dir.file("mail/b.zdx"));
  dir.write("mail/readme.txt", "not a database\n");
}

std::string Expected(const std::string& name) {
  // Read in binary mode so the golden text compares byte for byte. A missing file records a
  // failure and returns an empty string.
  std::ifstream in(std::string(VELKEST_SOURCE_DIR) + "/tests/e2e/expected/" + name,
                   std::ios::binary);
  EXPECT_TRUE(in) << "missing expected report " << name;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

RunResult ServerTest::run(std::vector<std::string> args) const {
  return run(std::move(args), {});
}

RunResult ServerTest::run(std::vector<std::string> args,
                          const std::map<std::string, std::string>& env) const {
  RunSpec spec;
  spec.args = std::move(args);
  spec.env = {{"ZDX_DATA_DIR", data.path().string()}, {"ZDX_LOG", work.file("server.log")}};
  // Caller settings are applied after the defaults, so they replace ZDX_DATA_DIR or ZDX_LOG when
  // given.
  for (const auto& [name, value] : env) spec.env[name] = value;
  spec.cwd = work.path().string();
  return RunVelkest(spec);
}

// Example: for "Total:   12  \n" with label "Total:" it returns "12". A line with only blanks
// after the label gives "", and on a last line with no newline the rest of the report is used.
std::string ValueAfter(const std::string& report, const std::string& label) {
  size_t at = report.find(label);
  if (at == std::string::npos) return "(no " + label + ")";
  at += label.size();
  const std::string text = report.substr(at, report.find('\n', at) - at);
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}
