// FormatSize: a size as "<number> KB|MB|GB", the unit chosen by magnitude.
#include <cstdio>

#include "output/report_output.h"

void FormatSize(uint64_t value, char* out, size_t size, uint16_t unit) {
  if (out == nullptr || size == 0) return;
  const uint64_t unitSize = unit == SIZE_KILOBYTES ? 1024u : 1u;
  const uint64_t giga = 1073741824u / unitSize;
  const uint64_t mega = 1048576u / unitSize;
  const uint64_t kilo = 1024u / unitSize;

  uint64_t divisor = kilo;
  const char* suffix = "KB";
  if (value >= giga) {
    divisor = giga;
    suffix = "GB";
  } else if (value >= mega) {
    divisor = mega;
    suffix = "MB";
  }
  // Single precision on purpose: the shown figures are those of a float quotient.
  const float quotient = static_cast<float>(value) / static_cast<float>(divisor);
  const char* form = unit == SIZE_BYTES_WHOLE ? "%2.0f %s" : "%3.1f %s";
  snprintf(out, size, form, static_cast<double>(quotient), suffix);
}
