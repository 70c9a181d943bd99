// Fuzz target support: working directory, in-process runs, small file helpers.
#include "fuzz/fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "runtime/rt_testing.h"
#include "startup/entry.h"

namespace fs = std::filesystem;

namespace {

// Empty until FuzzWorkDir has made the directory, so its emptiness marks "not created yet".
std::string gWorkDir;

void removeWorkDir() {
  std::error_code ec;
  // The process's current directory is inside the work directory, so it leaves for "/" before
  // removing it; errors are swallowed at exit.
  fs::current_path("/", ec);
  if (!gWorkDir.empty()) fs::remove_all(gWorkDir, ec);
}

}  // namespace

const std::string& FuzzWorkDir() {
  // The directory is made once per process; every later call returns the same path.
  if (!gWorkDir.empty()) return gWorkDir;
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/velkest-fuzz-XXXXXX";
  // mkdtemp rewrites the trailing XXXXXX in place, so it needs a writable, NUL-terminated copy of
  // the pattern.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (mkdtemp(name.data()) == nullptr) FuzzFail("cannot create a work directory", pattern);
  gWorkDir = name.data();
  // Entering the directory makes relative names the program writes, such as -o report.txt, land
  // inside it.
  if (chdir(gWorkDir.c_str()) != 0) FuzzFail("cannot enter the work directory", gWorkDir);
  std::atexit(removeWorkDir);
  // The console of the in-process runs is standard output; the fuzzer reports on
  // standard error, so the program's own report text only costs time.
  std::fflush(stdout);
  int devNull = open("/dev/null", O_WRONLY);
  if (devNull >= 0) {
    dup2(devNull, STDOUT_FILENO);
    close(devNull);
  }
  return gWorkDir;
}

int FuzzRunVelkest(const std::vector<std::string>& args, const std::string& dataDir) {
  FuzzWorkDir();
  setenv("ZDX_DATA_DIR", dataDir.c_str(), 1);
  setenv("ZDX_LOG", "/dev/null", 1);
  std::vector<std::string> words{"velkest"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // argv points into the strings of words, which must stay alive until VelkestMain returns.
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  // A clean slate, whatever the previous input left behind.
  RtResetState();
  int status = VelkestMain(static_cast<int>(words.size()), argv.data());
  std::fflush(stdout);
  return status;
}

bool FuzzWriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

std::string FuzzReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void FuzzClearDirectory(const std::string& dir, const std::vector<std::string>& keep) {
  std::error_code ec;
  // The error_code form does not throw: a missing directory yields no entries, and failed removals
  // are skipped.
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    std::string name = entry.path().filename().string();
    if (std::find(keep.begin(), keep.end(), name) == keep.end()) {
      fs::remove_all(entry.path(), ec);
    }
  }
}

std::vector<std::string> FuzzListDirectory(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    names.push_back(entry.path().filename().string());
  }
  // Sorting lets two listings of the same files compare equal whatever order the directory gives.
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string_view> FuzzSplit(std::string_view bytes, char separator,
                                        size_t maxPieces) {
  std::vector<std::string_view> pieces;
  // The last piece keeps the rest, separators included: with maxPieces 3, "a\0b\0c\0d" gives "a",
  // "b" and "c\0d". There is always at least one piece, even for empty input, so pieces[0] exists.
  while (pieces.size() + 1 < maxPieces) {
    size_t at = bytes.find(separator);
    if (at == std::string_view::npos) break;
    pieces.push_back(bytes.substr(0, at));
    bytes.remove_prefix(at + 1);
  }
  pieces.push_back(bytes);
  return pieces;
}

void FuzzFail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "fuzz invariant broken: %s: %s\n", what, detail.c_str());
  // Aborting makes the fuzzer record the input as a crash.
  std::abort();
}
