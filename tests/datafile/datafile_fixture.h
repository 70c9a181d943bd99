// Shared fixture of the data file tests: resets every process-wide record before and
// after each test, captures the console in a temporary file, and reads the
// per-database table back from it.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "datafile/analyzer.h"
#include "datafile/writer.h"
#include "estimate/records.h"
#include "output/report_output.h"
#include "output/run_files.h"
#include "report/database_table.h"
#include "report/listing.h"
#include "startup/run_options.h"
#include "tests/support/temp_dir.h"

class DataFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetAll();
    console_ = tmpfile();
    ASSERT_NE(console_, nullptr);
    gConsole = console_;
  }
  void TearDown() override {
    resetAll();
    if (console_ != nullptr) fclose(console_);
  }

  static void resetAll() {
    resetEstimateState();
    resetRunFiles();
    resetAnalyzerState();
    resetListing();
    resetDataFileWriter();
    resetReportOutput();
    tableHeaderPending = true;
  }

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
    EXPECT_EQ(AnalyzeDataFile(options_, file), 0);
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
    AttachmentEntry entry{};
    snprintf(entry.name, sizeof entry.name, "%s", name);
    entry.nameLength = static_cast<uint32_t>(strlen(entry.name));
    entry.fileSize = fileSize;
    entry.key = entry.nameLength + fileSize;
    entry.storedSize = storedSize;
    entry.compressionType = compression;
    return entry;
  }

  TempDir dir_;
  RunOptions options_{};
  FILE* console_ = nullptr;
};
