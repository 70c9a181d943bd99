// Summary parsing, tree snapshots and unprivileged runs for the bad-input tests.
#include "tests/e2e/bad_input_support.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

namespace fs = std::filesystem;

// Only the first occurrence of the label counts, and strtoll skips the spaces after it: "Total
// DB's analyzed:      2" gives 2, while a label followed by no digits gives 0, not -1.
int64_t SummaryNumber(const std::string& report, const std::string& label) {
  size_t at = report.find(label);
  if (at == std::string::npos) return -1;
  return std::strtoll(report.c_str() + at + label.size(), nullptr, 10);
}

TreeSnapshot SnapshotTree(const fs::path& root) {
  TreeSnapshot snapshot;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(
           root, fs::directory_options::skip_permission_denied, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // Errors land in ec instead of being thrown, so an error while advancing ends the walk and
    // leaves a partial snapshot.
    if (ec) break;
    std::string name = fs::relative(it->path(), root, ec).string();
    // symlink_status, not status, records a link by its own target path, so a dangling or looping
    // link is still listed.
    fs::file_status status = it->symlink_status(ec);
    if (fs::is_symlink(status)) {
      snapshot[name] = "link:" + fs::read_symlink(it->path(), ec).string();
    } else if (fs::is_regular_file(status)) {
      std::ifstream in(it->path(), std::ios::binary);
      snapshot[name] = "file:" + std::string(std::istreambuf_iterator<char>(in),
                                             std::istreambuf_iterator<char>());
    } else if (fs::is_directory(status)) {
      snapshot[name] = "dir";
    } else {
      snapshot[name] = "other";
    }
  }
  return snapshot;
}

void OpenToEveryone(const fs::path& root) {
  std::error_code ec;
  fs::permissions(root,
                  fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                      fs::perms::others_read | fs::perms::others_exec,
                  ec);
  for (const auto& entry : fs::recursive_directory_iterator(root, ec)) {
    // Links are passed over because setting permissions through one would change whatever it
    // points to.
    if (entry.is_symlink()) continue;
    // Directories also need exec to be entered, while files need only read; perm_options::add
    // keeps the bits already set.
    fs::perms add = entry.is_directory() ? fs::perms::group_read | fs::perms::group_exec |
                                               fs::perms::others_read | fs::perms::others_exec
                                         : fs::perms::group_read | fs::perms::others_read;
    fs::permissions(entry.path(), add, fs::perm_options::add, ec);
  }
}

RunResult BadInputTest::runAs(std::vector<std::string> args, bool unprivileged) const {
  RunSpec spec;
  spec.args = std::move(args);
  // Each run reads the test's data directory, sends its log to /dev/null and starts in the work
  // directory.
  spec.env = {{"ZDX_DATA_DIR", data.path().string()}, {"ZDX_LOG", "/dev/null"}};
  spec.cwd = work.path().string();
  spec.unprivileged = unprivileged;
  return RunVelkest(spec);
}
