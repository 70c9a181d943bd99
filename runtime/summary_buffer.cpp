// Summary buffers of search matches: encoding (EncodeSummary) and RtSummaryValue.
#include "runtime/summary_buffer.h"

#include <cstdint>
#include <cstring>

#include "runtime/rt.h"

namespace rt {

// Each name's length is cast to 16 bits and each value's length to 32 bits. An empty name would
// write length 0 and so read back as the end. For example, {"$Path", "/a"} gives 2+5+4+2 bytes
// plus the 2-byte end: 15 bytes.
std::string EncodeSummary(const std::vector<std::pair<std::string, std::string>>& values) {
  std::string out;
  for (const auto& [name, value] : values) {
    uint16_t nameLength = static_cast<uint16_t>(name.size());
    uint32_t valueLength = static_cast<uint32_t>(value.size());
    out.append(reinterpret_cast<const char*>(&nameLength), sizeof nameLength);
    out += name;
    out.append(reinterpret_cast<const char*>(&valueLength), sizeof valueLength);
    out += value;
  }
  uint16_t end = 0;
  out.append(reinterpret_cast<const char*>(&end), sizeof end);
  return out;
}

}  // namespace rt

// Returns the value's length plus one, which is the buffer size it needs, or 0 when the name is
// absent or an argument is null. When the buffer is too small, out stays "" while the needed size
// is still returned, so a caller can retry.
uint32_t RtSummaryValue(const void* summary, const char* name, char* out, uint16_t size) {
  if (out && size) out[0] = '\0';
  if (summary == nullptr || name == nullptr) return 0;
  const char* p = static_cast<const char*>(summary);
  size_t wanted = std::strlen(name);
  for (;;) {
    uint16_t nameLength;
    // memcpy is used because the entries start at any byte offset, where a direct 16-bit read
    // might be misaligned.
    std::memcpy(&nameLength, p, sizeof nameLength);
    if (nameLength == 0) return 0;
    p += sizeof nameLength;
    const char* entryName = p;
    p += nameLength;
    uint32_t valueLength;
    std::memcpy(&valueLength, p, sizeof valueLength);
    p += sizeof valueLength;
    // The first entry with a matching name wins, even if later entries share that name.
    if (nameLength == wanted && std::memcmp(entryName, name, wanted) == 0) {
      // A value that does not fit is not cut: half a path would name another file.
      if (out && static_cast<uint64_t>(valueLength) + 1 <= size) {
        std::memcpy(out, p, valueLength);
        out[valueLength] = '\0';
      }
      return valueLength + 1;
    }
    p += valueLength;
  }
}
