// OutcomeSink: the standard-error lines and the failure of what a run lost or missed.
#include "sinks/outcome_sink.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "runtime/rt.h"

namespace {

// An empty string means the data directory could not be found; callers then say nothing.
std::string dataDirectory() {
  char directory[4096] = {};
  return RtDataDirectory(directory, sizeof directory) == 0 ? std::string(directory)
                                                           : std::string();
}

}  // namespace

// Only in Directory and SingleDatabase mode, and only for a relative, non-blank input that also
// exists here. When the data directory is the current one, both name the same file, so there is no
// note. If equivalent reports an error it gives false, and the note is made.
void OutcomeSink::runStart(const RunStart& e) {
  mode_ = e.mode;
  input_ = e.input != nullptr ? e.input : "";
  started_ = true;
  // A relative path that also names something in the current directory is read from the
  // data directory all the same: say which one was taken.
  if (mode_ != RunMode::Directory && mode_ != RunMode::SingleDatabase) return;
  if (input_.empty() || input_ == " " || input_[0] == '/') return;
  std::error_code ec;
  const std::string directory = dataDirectory();
  if (directory.empty() || !std::filesystem::exists(input_, ec)) return;
  if (std::filesystem::equivalent(directory, std::filesystem::current_path(ec), ec)) return;
  relativeNoted_ = true;
  add(input_ + " is taken relative to the data directory: " + directory + "/" + input_ +
      " was read, not the " + input_ + " of the current directory");
}

// The note is made at most once per run, and only for a relative path whose status is not-found.
void OutcomeSink::noteRelative(const char* path, uint16_t status) {
  if (relativeNoted_ || path == nullptr || path[0] == '\0' || path[0] == '/') return;
  if (status != RT_ERR_NOT_FOUND) return;
  std::string directory = dataDirectory();
  if (directory.empty()) return;
  relativeNoted_ = true;
  add(std::string(path) + " was looked for relative to the data directory, as " + directory +
      "/" + path + (mode_ == RunMode::List ? " (every relative path of the list is)" : ""));
}

void OutcomeSink::inputFailed(const char* what, const char* path, uint16_t status) {
  // A data directory that cannot be used is reported together with the variable's current value.
  // Other statuses are masked before they reach noteRelative.
  if ((status & RT_ERROR_MASK) == RT_ERR_DATA_DIRECTORY) {
    char setting[4096] = {};
    RtEnvString("ZDX_DATA_DIR", setting, sizeof setting);
    add(std::string("ZDX_DATA_DIR is set to \"") + setting +
        "\", which is not a directory that can be used: set it to the server's data "
        "directory");
    return;
  }
  (void)what;
  noteRelative(path, status & RT_ERROR_MASK);
}

void OutcomeSink::inputFileFailed(const char* name) {
  failed_ = true;
  add("data file " + std::string(name) + " named in " + input_ +
      " could not be opened: its databases are missing from the figures");
}

void OutcomeSink::noValidRecord(const char* name) {
  failed_ = true;
  add(std::string(name) +
      " holds no valid attachment data record: it is not a data file written by -c");
}

void OutcomeSink::databaseFailed(const char* path, uint16_t status) {
  // A failed database still counts as found, so endRun does not claim that the directory was
  // empty.
  ++databasesFound_;
  noteRelative(path, status);
}

void OutcomeSink::endRun(const RunEnd& e) {
  // Only for a completed, started Directory run that found no database; where is resolved the same
  // way the input is read.
  if (!e.normalEnd || !started_ || databasesFound_ != 0) return;
  if (mode_ == RunMode::Directory) {
    std::string where = input_;
    if (where.empty() || where == " ") {
      where = dataDirectory();
    } else if (where[0] != '/') {
      where = dataDirectory() + "/" + where;
    }
    add("no databases and no mail found under " + where +
        " (looked for files whose names end in .zdx, Maildir folders holding cur/ and new/, "
        "mbox files that begin with \"From \" and folders of .eml files)");
  }
}
