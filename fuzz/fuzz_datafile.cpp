// Fuzz target: the analyzer (-a) fed arbitrary bytes as an attachment data file, or as
// an indirect file together with the data files it may name.
//
// Input: one mode byte, then the bytes. Mode bits: 1 -v, 2 -Z, 4 -p, 8 indirect,
// 16 -o to a report file, 32 -c as well. Indirect inputs are split at 0xFF bytes: the
// first piece is the indirect file, the others are f1.csv, f2.csv ... in the work
// directory, which the indirect file may name.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"

namespace {

constexpr size_t kMaxListedFiles = 4;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& dir = FuzzWorkDir();
  if (size == 0) return 0;
  const uint8_t mode = data[0];
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  std::vector<std::string> args;
  if (mode & 8) {
    std::vector<std::string_view> pieces = FuzzSplit(bytes, '\xff', kMaxListedFiles + 1);
    FuzzWriteFile(dir + "/runs.ind", pieces[0]);
    for (size_t i = 1; i < pieces.size(); ++i) {
      FuzzWriteFile(dir + "/f" + std::to_string(i) + ".csv", pieces[i]);
    }
    args = {"-a", "runs.ind"};
  } else {
    FuzzWriteFile(dir + "/in.csv", bytes);
    args = {"-a", "in.csv"};
  }
  if (mode & 1) args.push_back("-v");
  if (mode & 2) args.push_back("-Z");
  if (mode & 4) args.insert(args.end(), {"-p", std::to_string(mode % 101)});
  if (mode & 16) args.insert(args.end(), {"-o", "report.txt"});
  if (mode & 32) args.push_back("-c");

  FuzzRunVelkest(args, dir);
  FuzzClearDirectory(dir, {});
  return 0;
}
