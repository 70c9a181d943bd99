// Shared fixture of the report tests.
#include "tests/report/report_capture.h"

#include <cstring>

#include "output/report_output.h"
#include "output/run_files.h"
#include "report/database_table.h"
#include "report/listing.h"

void ReportTest::SetUp() {
  resetEstimateState();
  resetRunFiles();
  resetListing();
  resetReportOutput();
  tableHeaderPending = false;
  console_ = tmpfile();
  ASSERT_NE(console_, nullptr);
  gConsole = console_;
}

void ReportTest::TearDown() {
  resetRunFiles();
  if (console_ != nullptr) fclose(console_);
  if (outputFile_ != nullptr) fclose(outputFile_);
  resetEstimateState();
}

void ReportTest::useOutputFile() {
  outputFile_ = tmpfile();
  ASSERT_NE(outputFile_, nullptr);
  gRunFiles.outputFile = outputFile_;
}

DatabaseEstimate& ReportTest::database(const char* name) {
  snprintf(gDatabase.name, sizeof gDatabase.name, "%s", name);
  gDatabase.analysed = 1;
  return gDatabase;
}

std::string ReportTest::readAll(FILE* stream) {
  if (stream == nullptr) return "";
  fflush(stream);
  const long end = ftell(stream);
  rewind(stream);
  std::string text(static_cast<size_t>(end), '\0');
  const size_t got = fread(text.data(), 1, text.size(), stream);
  text.resize(got);
  fseek(stream, 0, SEEK_END);
  return text;
}

std::string padded(const std::string& text, size_t width) {
  std::string line = text;
  if (line.size() < width) line.append(width - line.size(), ' ');
  return line;
}
