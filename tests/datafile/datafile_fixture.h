// Shared fixture of the data file tests: a fresh run for each test, the console
// captured in a temporary file, and the per-database table read back from it.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "datafile/analyzer.h"
#include "datafile/writer.h"
#include "estimate/records.h"
#include "run/run.h"
#include "sinks/counting_sink.h"
#include "sinks/report_sink.h"
#include "tests/support/entry_builder.h"
#include "tests/support/temp_dir.h"

// Keeps what the header events of a reading said.
struct HeaderSeen final : Sink {
  void header(const RunHeader& e) override {
    input = e.input;
    minimumSize = e.minimumSize;
    percent = e.percent;
  }
  std::string input;
  uint32_t minimumSize = 0;
  uint16_t percent = 0;
};

// A run of the analyzer's arrangement (counting, then the report) with the console in a
// temporary file, and a reader feeding it.
class DataFileTest : public ::testing::Test {
 protected:
  DataFileTest() {
    console_ = tmpfile();
    run_.out.console = console_;
    run_.sinks.add(&counting_);
    run_.sinks.add(&headers_);
    run_.sinks.add(&report_);
  }
  ~DataFileTest() override {
    if (console_ != nullptr) fclose(console_);
  }
  void SetUp() override { ASSERT_NE(console_, nullptr); }

  const RunTotals& totals() const { return counting_.totals(); }

  // Everything printed so far (report and console, as no -o file is open).
  std::string consoleText() {
    fflush(console_);
    std::string text;
    rewind(console_);
    char block[4096];
    size_t got;
    while ((got = fread(block, 1, sizeof block, console_)) > 0) text.append(block, got);
    return text;
  }

  // Writes content to a file of the test's directory and analyzes it.
  void analyzeText(const std::string& content, const char* name = "in.csv") {
    dir_.write(name, content);
    FILE* file = fopen(dir_.file(name).c_str(), "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(reader_.AnalyzeDataFile(file));
    fclose(file);
  }

  static std::string trim(const std::string& s) {
    size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
  }

  // Rows of the console-layout table as "name|files|duplicates" or "name|SKIPPED".
  std::vector<std::string> tableRows() {
    std::vector<std::string> rows;
    std::string text = consoleText();
    size_t pos = 0;
    while (pos < text.size()) {
      size_t end = text.find('\n', pos);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(pos, end - pos);
      pos = end + 1;
      bool isRow = line.size() >= 45 && line.rfind("Database Name", 0) != 0 &&
                   line.rfind("              Size", 0) != 0 && line[0] != '=' &&
                   line.rfind("Unable", 0) != 0 && line.rfind("Analyzing", 0) != 0 &&
                   line.rfind("The VELK", 0) != 0;
      if (!isRow) continue;
      std::string name = trim(line.substr(0, 13));
      if (line.find("...SKIPPED...") != std::string::npos) {
        rows.push_back(name + "|SKIPPED");
      } else {
        rows.push_back(name + "|" + trim(line.substr(32, 6)) + "|" + trim(line.substr(39, 6)));
      }
    }
    return rows;
  }

  static AttachmentEntry attachment(const char* name, uint32_t fileSize, uint32_t storedSize,
                                    uint16_t compression) {
    return TestEntry(name, fileSize, storedSize, compression);
  }

  TempDir dir_;
  ::Run run_;
  FILE* console_ = nullptr;
  CountingSink counting_{true};
  HeaderSeen headers_;
  ReportSink report_{run_.out, counting_, run_.settings, false};
  DataFileReader reader_{run_.sinks, nullptr};
};
