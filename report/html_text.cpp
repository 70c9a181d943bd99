// Escaping and number texts of the HTML report.
#include "report/html_text.h"

#include <cstdio>

#include "report/report_text.h"

std::string HtmlEscape(std::string_view bytes) {
  // Making the text valid UTF-8 first means the loop below only copies and escapes single bytes
  // and never has to judge sequences.
  const std::string text = ValidUtf8(bytes);
  std::string escaped;
  escaped.reserve(text.size() + text.size() / 8);
  for (const char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&#39;";
        break;
      default:
        // The cast matters where char is signed: the bytes of a multibyte character are negative
        // there and would otherwise test below 0x20 and be replaced.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
          escaped += "\xEF\xBF\xBD";
        } else {
          escaped += c;
        }
    }
  }
  return escaped;
}

namespace {

// Texts in place, not pointers: a table of pointers is data the loader must write.
constexpr char kUnits[][3] = {"KB", "MB", "GB", "TB", "PB", "EB"};
constexpr int kUnitCount = 6;

// value KB in the largest unit it reaches, with decimals (trailing ".0" dropped when
// trimmed).
std::string scaledKb(double value, int decimals, bool trimmed) {
  // The loop divides by 1024 until the value is below 1024 or the unit reaches EB. For example,
  // 5,033,165 KB becomes 4915.2 MB and then "4.8 GB".
  int unit = 0;
  while (unit + 1 < kUnitCount && value >= 1024.0) {
    value /= 1024.0;
    ++unit;
  }
  char text[64];
  snprintf(text, sizeof text, "%.*f", decimals, value);
  std::string number = text;
  // Only an exact ".0" is dropped, so "1.0 MB" becomes "1 MB" while "1.5 MB" stays.
  if (trimmed && number.size() > 2 && number.compare(number.size() - 2, 2, ".0") == 0) {
    number.resize(number.size() - 2);
  }
  return number + " " + kUnits[unit];
}

}  // namespace

std::string KbText(uint64_t kb) { return scaledKb(static_cast<double>(kb), 1, false); }

std::string BytesText(uint64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
  return scaledKb(static_cast<double>(bytes) / 1024.0, 1, false);
}

std::string LimitText(uint64_t bytes) {
  // Zero is printed bare, without a unit.
  if (bytes == 0) return "0";
  if (bytes < 1024) return std::to_string(bytes) + " B";
  return scaledKb(static_cast<double>(bytes) / 1024.0, 1, true);
}

std::string Grouped(uint64_t value) {
  const std::string digits = std::to_string(value);
  std::string text;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before each digit that leaves a multiple of three digits after it: 1234567 has
    // commas before the "2" and the "5", giving "1,234,567".
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}

std::string PercentText(double part, double whole) {
  // A zero or negative whole gives 0.0% rather than dividing by it.
  const double share = whole > 0.0 ? 100.0 * part / whole : 0.0;
  char text[32];
  snprintf(text, sizeof text, "%.1f%%", share);
  return text;
}
