// Test fixture for the reports: clean process-wide state before every test and the
// report text captured from a temporary console (or output file) afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "estimate/records.h"

class ReportTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Sends the report to a temporary output file instead of the console.
  void useOutputFile();
  // Everything written to the console / the output file so far.
  std::string console() const { return readAll(console_); }
  std::string outputFile() const { return readAll(outputFile_); }

  // A per-database record holding the given name, marked as analysed.
  static DatabaseEstimate& database(const char* name);

 private:
  static std::string readAll(FILE* stream);
  FILE* console_ = nullptr;
  FILE* outputFile_ = nullptr;
};

// text followed by blanks up to width characters (report lines keep trailing blanks).
std::string padded(const std::string& text, size_t width = 79);
