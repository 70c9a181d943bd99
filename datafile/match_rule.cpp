// Reading the identity rule a data file's header records.
#include "datafile/match_rule.h"

#include <string>

#include "datafile/record_fields.h"

namespace {

// Records are short (a text field keeps 255 bytes); the first attachment record comes
// after the header and a database record or two.
constexpr size_t kLineLimit = 1024;
constexpr int kLinesLooked = 64;

bool IsHexDigest(std::string_view field) {
  while (!field.empty() && (field.back() == '\n' || field.back() == '\r'))
    field.remove_suffix(1);
  // Trailing CR or LF is dropped first. The digest must then be exactly 64 hex digits, in either
  // letter case.
  if (field.size() != 64) return false;
  for (char c : field) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
      return false;
  }
  return true;
}

}  // namespace

// The comparison is case-sensitive. "content" gives {true, true, true}, "" gives {false, false,
// true}, and "Content" gives {false, false, false}.
MatchSetting ParseMatchSetting(std::string_view value) {
  const bool given = value == "content" || value == "name";
  return MatchSetting{given, value == "content", given || value.empty()};
}

bool RunOfFilesMatchesContent(const MatchSetting& setting, const HeaderSays* says,
                              size_t count) {
  // The first file that says anything decides. With none, or count 0, the header counts as saying
  // names, so only the setting can choose content.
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

bool AttachmentLineHasDigest(std::string_view line) {
  FieldCursor fields(line.data(), line.size());
  std::string_view field;
  if (!fields.next(&field) || field != "ATTMT") return false;
  // Seven more calls leave field at the eighth field.
  for (int i = 0; i < 7; ++i) {
    if (!fields.next(&field)) return false;
  }
  return IsHexDigest(field);
}

bool DataFileSaysContent(FILE* file) {
  if (file == nullptr || std::fseek(file, 0, SEEK_SET) != 0) return false;
  bool content = false;
  std::string line;
  int c = 0;
  // Lines beyond 1024 bytes are cut but read to their newline, so the line count stays right. Only
  // the first line can be the header. The first ATTMT line ends the search either way.
  for (int n = 0; n < kLinesLooked && c != EOF; ++n) {
    line.clear();
    while ((c = std::fgetc(file)) != EOF && c != '\n') {
      if (line.size() < kLineLimit) line.push_back(static_cast<char>(c));
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (n == 0 && HeaderLineSaysContent(line)) {
      content = true;
      break;
    }
    if (line.compare(0, 6, "ATTMT*") == 0) {
      content = AttachmentLineHasDigest(line);
      break;
    }
  }
  std::clearerr(file);
  // A failed rewind gives false even when content was found.
  if (std::fseek(file, 0, SEEK_SET) != 0) return false;
  return content;
}
