// Names by their endings: ".zdx", ".ind", ".eml" are recognised in any letter case.
#pragma once

#include <cctype>
#include <string_view>

// Whether name ends in suffix, ASCII letters compared in any case.
inline bool EndsWithAnyCase(std::string_view name, std::string_view suffix) {
  if (name.size() < suffix.size()) return false;
  const std::string_view tail = name.substr(name.size() - suffix.size());
  for (size_t i = 0; i < suffix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(tail[i])) !=
        std::tolower(static_cast<unsigned char>(suffix[i])))
      return false;
  }
  return true;
}
