// How a data file says which identity rule its run used. A run that matched duplicates by
// content writes FLAG_MATCH_CONTENT into its HEADR record's flags, and its attachment
// records carry digests, so that an analysis of the file (velkest -a, the cluster) matches
// by content too without being told, and no path silently falls back to names.
// VELKEST_MATCH, when set, overrides the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

// A header flag of the data file only (never one of the command line's option bits).
constexpr uint16_t FLAG_MATCH_CONTENT = 0x0020;

// VELKEST_MATCH as given: "content" matches duplicates by their bytes, "name" by name and
// sizes; unset or empty, the input decides. Anything else is not understood: it is named
// to the user and taken as unset. velkest and the cluster read it through this one parse.
struct MatchSetting {
  bool given;       // "name" or "content"
  bool content;     // "content"
  bool understood;  // given, or unset
};
MatchSetting ParseMatchSetting(std::string_view value);

// Whether a record line (without its line end) is a HEADR whose flags field carries
// FLAG_MATCH_CONTENT.
bool HeaderLineSaysContent(std::string_view line);

// The rule of a run: the setting when given, otherwise what the input's header says.
inline bool RunMatchesContent(const MatchSetting& setting, bool headerSaysContent) {
  return setting.given ? setting.content : headerSaysContent;
}

// The same over a run of files in order, each header saying content, name, or nothing
// (a file that was not read): the first file read decides, as the analyzer takes the
// header of the first listed file that opens.
enum class HeaderSays : uint8_t { Nothing, Name, Content };
bool RunOfFilesMatchesContent(const MatchSetting& setting, const HeaderSays* says,
                              size_t count);

// Whether the file records content matching: its first line is such a header, or its first
// attachment record carries a digest (a digest is written only where the scan read it: a
// run told to match by content, or a database imported from mail, which matches by content
// untold). Looks at the first lines only; reads from the start and rewinds; a file that
// cannot be rewound gives false.
bool DataFileSaysContent(FILE* file);

// Whether an attachment record line carries a digest as its eighth field.
bool AttachmentLineHasDigest(std::string_view line);
