// Helpers of the bad-input and read-only end-to-end tests: what a run printed in its
// summary, and snapshots of a directory tree that show whether anything changed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/e2e_server.h"

// The number after `label` in a report ("Total DB's skipped due to errors:"), or -1
// when the report has no such line.
int64_t SummaryNumber(const std::string& report, const std::string& label);
inline int64_t Analyzed(const std::string& report) {
  return SummaryNumber(report, "Total DB's analyzed:");
}
inline int64_t Skipped(const std::string& report) {
  return SummaryNumber(report, "Total DB's skipped due to errors:");
}
inline int64_t Attachments(const std::string& report) {
  return SummaryNumber(report, "Total Attachments found:");
}

// Every entry below root: relative path -> its kind and content (files by content,
// links by target), so two snapshots compare equal only when nothing was written,
// created, removed or renamed.
using TreeSnapshot = std::map<std::string, std::string>;
TreeSnapshot SnapshotTree(const std::filesystem::path& root);

// Makes a tree readable (and its directories enterable) by everyone, so a run as an
// unprivileged user sees what the test wrote as root.
void OpenToEveryone(const std::filesystem::path& root);

// A ServerTest whose runs may drop privileges (RunSpec::unprivileged).
class BadInputTest : public ServerTest {
 protected:
  RunResult runAs(std::vector<std::string> args, bool unprivileged) const;
};
