// The rule that tells an indirect file from a data file.
#include "datafile/input_kind.h"

#include <cctype>
#include <cstring>
#include <string_view>

namespace {

bool endsWithInd(std::string_view name) {
  constexpr std::string_view kInd = ".ind";
  if (name.size() < kInd.size()) return false;
  std::string_view tail = name.substr(name.size() - kInd.size());
  for (size_t i = 0; i < kInd.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(tail[i])) != kInd[i]) return false;
  }
  return true;
}

}  // namespace

AnalyzerInputKind AnalyzerInputKindOfName(const char* name) {
  if (endsWithInd(name)) return AnalyzerInputKind::List;
  if (std::strstr(name, ".ind") != nullptr) return AnalyzerInputKind::ListUnlessDataRecord;
  return AnalyzerInputKind::DataFile;
}

bool StartsWithDataRecord(FILE* file) {
  if (file == nullptr || std::fseek(file, 0, SEEK_SET) != 0) return false;
  char start[8] = {};
  size_t got = std::fread(start, 1, 6, file);
  bool record = false;
  if (got == 6 && start[5] == '*') {
    for (const char* type : {"HEADR", "DBASE", "ATTMT", "FOOTR"}) {
      if (std::memcmp(start, type, 5) == 0) record = true;
    }
  }
  std::clearerr(file);
  if (std::fseek(file, 0, SEEK_SET) != 0) return false;
  return record;
}
