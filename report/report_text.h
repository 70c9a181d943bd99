// Text helpers shared by the HTML and JSON reports: names are arbitrary bytes, and both
// documents must be valid UTF-8.
#pragma once

#include <string>
#include <string_view>

// bytes as valid UTF-8: every well-formed sequence is kept (no overlong forms, no
// surrogates, nothing above U+10FFFF); each byte that does not belong to one becomes
// U+FFFD. Valid input comes back unchanged.
std::string ValidUtf8(std::string_view bytes);

// True when bytes are well-formed UTF-8 by the same rule.
bool IsValidUtf8(std::string_view bytes);
