// Text pieces of the HTML report: escaping of names, and the sizes, counts and shares as
// the page shows them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// bytes as HTML text or attribute value: made valid UTF-8 (see ValidUtf8), & < > " '
// escaped, and control characters shown as U+FFFD, so no name can add markup.
std::string HtmlEscape(std::string_view bytes);

// A KB figure as the text report writes sizes: one decimal and KB, MB, GB or TB
// ("145.0 KB", "4.8 GB").
std::string KbText(uint64_t kb);
// A byte figure: "512 bytes" below 1 KB, else as KbText with the fraction kept.
std::string BytesText(uint64_t bytes);
// A bucket limit or minimum size, short: "0", "4 KB", "1 MB", "1.5 MB".
std::string LimitText(uint64_t bytes);
// An integer with thousands separated by commas ("1,234,567").
std::string Grouped(uint64_t value);
// part / whole as a percentage with one decimal ("12.5%"); "0.0%" when whole is 0.
std::string PercentText(double part, double whole);
