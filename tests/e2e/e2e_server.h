// The small server the end-to-end tests scan, and helpers to read expected reports.
//
// a.zdx:       report.pdf twice in one document, notes.txt in a second one
// mail/b.zdx:  report.pdf again (a duplicate across databases) and big.iso (2.5 GB stored)
// mail/readme.txt is not a database.
//
// Each database also holds an unreferenced sparse object of 4596 KB, so its size (and
// its size after the attachments leave) lands in the middle of a one-decimal MB or GB
// step: the exact page count SQLite gives the file cannot change the report's text.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/support/run_binary.h"
#include "tests/support/temp_dir.h"

// Writes the server into dir (as the data directory).
void MakeTestServer(const TempDir& dir);

// The expected report tests/e2e/expected/<name>.
std::string Expected(const std::string& name);

// The value a report prints after a label on the same line, without the blanks around it
// ("(no LABEL)" when the report has no such line).
std::string ValueAfter(const std::string& report, const std::string& label);

// A test with a data directory and a separate working directory: run() starts velkest
// in the working directory with the data directory as ZDX_DATA_DIR and the server log
// in the working directory.
class ServerTest : public ::testing::Test {
 protected:
  RunResult run(std::vector<std::string> args) const;
  // The same with further settings.
  RunResult run(std::vector<std::string> args,
                const std::map<std::string, std::string>& env) const;
  TempDir data;
  TempDir work;
};
