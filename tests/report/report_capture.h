// Test fixture for the reports: fresh records and report state for every test, and the
// report text captured from a temporary console (or report file) afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "estimate/records.h"
#include "output/report_output.h"
#include "report/listing.h"
#include "tests/support/estimate_state.h"

class ReportTest : public ::testing::Test, protected EstimateState {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Sends the report to a temporary report file instead of the console.
  void useOutputFile();

  // Everything written to the console / the report file so far.
  std::string console() const { return readAll(console_); }
  std::string outputFile() const { return readAll(outputFile_); }

  // The per-database record, holding the given name, marked as analysed.
  DatabaseEstimate& named(const char* name);

  ReportOutput out;
  bool headerPending = false;
  AttachmentListing listing;

 private:
  static std::string readAll(FILE* stream);
  FILE* console_ = nullptr;
  FILE* outputFile_ = nullptr;
};

// text followed by blanks up to width characters (report lines keep trailing blanks).
std::string padded(const std::string& text, size_t width = 79);
