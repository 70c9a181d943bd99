// Compression names, human-readable sizes and printable file names for zdx output.
#include "tools/zdx/text_format.h"

#include <cstdio>

std::string CompressionName(uint16_t code) {
  switch (code) {
    case 0:
      return "None";
    case 1:
      return "Huffman";
    case 2:
      return "LZ1";
    case 3:
      return "Huffman on LZ1 servers";
    default:
      return "unknown (" + std::to_string(code) + ")";
  }
}

std::string HumanSize(uint64_t bytes) {
  // Integer arithmetic keeps the text identical on every platform.
  if (bytes < 1024) return std::to_string(bytes) + " B";
  static const char* const kUnits[] = {"KB", "MB", "GB"};
  uint64_t unitBytes = 1024;
  for (int i = 0;; ++i) {
    // Rounds to the nearest tenth of the unit: 1536 bytes gives (15360 + 512) / 1024 = 15 tenths,
    // printed as "1.5 KB".
    uint64_t tenths = (bytes * 10 + unitBytes / 2) / unitBytes;
    // A value that would round to 1024.0 or more moves up one unit. At GB the loop stops whatever
    // the size, so very large sizes print as thousands of GB.
    if (tenths < 10240 || i == 2) {
      char text[48];
      std::snprintf(text, sizeof text, "%llu.%llu %s",
                    static_cast<unsigned long long>(tenths / 10),
                    static_cast<unsigned long long>(tenths % 10), kUnits[i]);
      return text;
    }
    unitBytes *= 1024;
  }
}

std::string PrintableName(const std::string& name) {
  std::string out;
  out.reserve(name.size());
  for (unsigned char c : name) {
    // The backslash itself is escaped too, so a name holding the literal text "\x41" cannot be
    // mistaken for an escaped byte.
    if (c < 0x20 || c == 0x7f || c == '\\') {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}
