// The summary buffer of a search match: named text values one after another, each a
// 16-bit name length, the name, a 32-bit value length and the value (lengths in host
// byte order, no terminators), ended by a name length of 0.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace rt {

// Encodes the values (names must be 1 to 65535 bytes long).
std::string EncodeSummary(const std::vector<std::pair<std::string, std::string>>& values);

}  // namespace rt
