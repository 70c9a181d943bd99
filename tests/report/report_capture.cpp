// Shared fixture of the report tests.
#include "tests/report/report_capture.h"

#include <cstring>

void ReportTest::SetUp() {
  // Each test starts with an empty anonymous temporary file as its console.
  console_ = tmpfile();
  ASSERT_NE(console_, nullptr);
  out.console = console_;
}

void ReportTest::TearDown() {
  if (console_ != nullptr) fclose(console_);
  if (outputFile_ != nullptr) fclose(outputFile_);
}

void ReportTest::useOutputFile() {
  outputFile_ = tmpfile();
  ASSERT_NE(outputFile_, nullptr);
  // From here on the report goes to this second temporary file.
  out.file = outputFile_;
}

DatabaseEstimate& ReportTest::named(const char* name) {
  // All calls share one record, so a later call renames it. Setting `analysed` makes rows and
  // listings treat the record as analysed unless a test clears it.
  snprintf(database.name, sizeof database.name, "%s", name);
  database.analysed = 1;
  return database;
}

std::string ReportTest::readAll(FILE* stream) {
  if (stream == nullptr) return "";
  fflush(stream);
  // The stream position after the flush is taken as the length of all that was written.
  const long end = ftell(stream);
  rewind(stream);
  std::string text(static_cast<size_t>(end), '\0');
  const size_t got = fread(text.data(), 1, text.size(), stream);
  // The text is trimmed to what fread actually returned.
  text.resize(got);
  // Going back to the end lets later writes append instead of overwriting what was read.
  fseek(stream, 0, SEEK_END);
  return text;
}

std::string padded(const std::string& text, size_t width) {
  std::string line = text;
  if (line.size() < width) line.append(width - line.size(), ' ');
  return line;
}
