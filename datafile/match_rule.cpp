// Reading the identity rule a data file's header records.
#include "datafile/match_rule.h"

#include <string>

#include "datafile/record_fields.h"

namespace {

// A header line is short: its input path is cut to 255 bytes when written.
constexpr size_t kHeaderLineLimit = 1024;

}  // namespace

MatchSetting ParseMatchSetting(std::string_view value) {
  const bool given = value == "content" || value == "name";
  return MatchSetting{given, value == "content", given || value.empty()};
}

bool RunOfFilesMatchesContent(const MatchSetting& setting, const HeaderSays* says,
                              size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (says[i] != HeaderSays::Nothing) {
      return RunMatchesContent(setting, says[i] == HeaderSays::Content);
    }
  }
  return RunMatchesContent(setting, false);
}

bool HeaderLineSaysContent(std::string_view line) {
  FieldCursor fields(line.data(), line.size());
  std::string_view field;
  if (!fields.next(&field) || field != "HEADR") return false;
  // input, minimum size, percent, then the flags
  for (int i = 0; i < 4; ++i) {
    if (!fields.next(&field)) return false;
  }
  return (ParseRecordNumber(field) & FLAG_MATCH_CONTENT) != 0;
}

bool DataFileSaysContent(FILE* file) {
  if (file == nullptr || std::fseek(file, 0, SEEK_SET) != 0) return false;
  std::string line;
  int c;
  while (line.size() < kHeaderLineLimit && (c = std::fgetc(file)) != EOF && c != '\n')
    line.push_back(static_cast<char>(c));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  std::clearerr(file);
  if (std::fseek(file, 0, SEEK_SET) != 0) return false;
  return HeaderLineSaysContent(line);
}
