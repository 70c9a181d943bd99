// Folder layout of a generated server.
#include "tools/zdx/gen_layout.h"

#include <cstdio>

namespace {

// System databases at the top; at most one for every four databases, at most three.
const char* const kTopLevel[] = {"names.zdx", "admin.zdx", "events.zdx"};

std::string Numbered(const char* pattern, uint32_t number) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, number);
  return text;
}

}  // namespace

std::vector<std::string> GeneratedDatabasePaths(uint32_t count) {
  uint32_t top = count / 4 < 3 ? count / 4 : 3;
  uint32_t rest = count - top;
  std::vector<std::string> paths;
  paths.reserve(count);
  uint32_t mail = 0, apps = 0, archive = 0;
  for (uint32_t i = 0; i < rest; ++i) {
    // Five of every eight are mail files, two applications, one archive.
    switch (i % 8) {
      case 2:
      case 6:
        paths.push_back(Numbered("apps/app%04u.zdx", apps++));
        break;
      case 4:
        paths.push_back(Numbered("apps/archive/arch%04u.zdx", archive++));
        break;
      default:
        paths.push_back(Numbered("mail/user%04u.zdx", mail++));
        break;
    }
  }
  for (uint32_t i = 0; i < top; ++i) paths.push_back(kTopLevel[i]);
  return paths;
}
