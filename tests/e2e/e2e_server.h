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

#include <string>

#include "tests/support/temp_dir.h"

// Writes the server into dir (as the data directory).
void MakeTestServer(const TempDir& dir);

// The expected report tests/e2e/expected/<name>.
std::string Expected(const std::string& name);
