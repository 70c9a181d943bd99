// How a data file says which identity rule its run used. A run that matched duplicates by
// content writes FLAG_MATCH_CONTENT into its HEADR record's flags, and its attachment
// records carry digests, so that an analysis of the file (velkest -a, the cluster) matches
// by content too without being told, and no path silently falls back to names.
// VELKEST_MATCH, when set, overrides the file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string_view>

// A header flag of the data file only (never one of the command line's option bits).
constexpr uint16_t FLAG_MATCH_CONTENT = 0x0020;

// Whether a record line (without its line end) is a HEADR whose flags field carries
// FLAG_MATCH_CONTENT.
bool HeaderLineSaysContent(std::string_view line);

// Whether the file records content matching: its first line is such a header, or its first
// attachment record carries a digest (a digest is written only where the scan read it: a
// run told to match by content, or a database imported from mail, which matches by content
// untold). Looks at the first lines only; reads from the start and rewinds; a file that
// cannot be rewound gives false.
bool DataFileSaysContent(FILE* file);

// Whether an attachment record line carries a digest as its eighth field.
bool AttachmentLineHasDigest(std::string_view line);
