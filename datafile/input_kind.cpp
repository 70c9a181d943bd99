// The rule that tells an indirect file from a data file.
#include "datafile/input_kind.h"

#include <cctype>
#include <cstring>
#include <string>

#include "common/file_suffix.h"

namespace {

// Enough of a first line to hold any record type after the '*'s a hand-edited file
// may lead it with.
constexpr size_t kFirstLineLimit = 4096;

bool endsWithInd(std::string_view name) { return EndsWithAnyCase(name, ".ind"); }

}  // namespace

// The lower-case test comes first, so a name such as servers.ind is checked against a data record;
// only a name whose ".ind" ending is in another letter case reaches the looser '*' test.
AnalyzerInputKind AnalyzerInputKindOfName(const char* name) {
  if (std::strstr(name, ".ind") != nullptr) return AnalyzerInputKind::ListUnlessDataRecord;
  if (endsWithInd(name)) return AnalyzerInputKind::ListUnlessStarred;
  return AnalyzerInputKind::DataFile;
}

// Leading '*'s are skipped and the type runs to the next '*' or the end of the line. For
// "**HEADR*x", start is 2, end is 7 and the type is "HEADR". An empty line, or one of only '*'s,
// gives false.
bool IsDataRecordLine(std::string_view line) {
  size_t start = line.find_first_not_of('*');
  if (start == std::string_view::npos) return false;
  size_t end = line.find('*', start);
  std::string_view type =
      line.substr(start, end == std::string_view::npos ? line.npos : end - start);
  for (const char* known : {"HEADR", "DBASE", "ATTMT", "FOOTR"}) {
    if (type == known) return true;
  }
  return false;
}

// At most 4096 characters are kept, so a longer first line is judged by its start. clearerr drops
// the end-of-file or error flag left by the short read before the rewind.
bool FirstLineMatches(FILE* file, bool anyStar) {
  if (file == nullptr || std::fseek(file, 0, SEEK_SET) != 0) return false;
  std::string line;
  int c;
  while (line.size() < kFirstLineLimit && (c = std::fgetc(file)) != EOF && c != '\n')
    line.push_back(static_cast<char>(c));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  std::clearerr(file);
  if (std::fseek(file, 0, SEEK_SET) != 0) return false;
  if (anyStar) return line.find('*') != std::string::npos;
  return IsDataRecordLine(line);
}

bool AnalyzerInputIsList(const char* name, FILE* file) {
  switch (AnalyzerInputKindOfName(name)) {
    case AnalyzerInputKind::ListUnlessDataRecord:
      return !FirstLineMatches(file, false);
    case AnalyzerInputKind::ListUnlessStarred:
      return !FirstLineMatches(file, true);
    case AnalyzerInputKind::DataFile:
      break;
  }
  return false;
}
