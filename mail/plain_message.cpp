// Reading a plain text message from its headers alone (see plain_message.h).
#include "mail/plain_message.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace {

constexpr size_t kMaxHeaderBytes = 4096;  // as the MIME walk keeps them

bool IsAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// Letters, digits and inner single dots, '_', '+', '-': parts of an address every reading
// takes as they stand.
bool IsPlainAtom(std::string_view s, bool domain) {
  if (s.empty() || s.front() == '.' || s.back() == '.') return false;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '.' && s[i - 1] == '.') return false;
    if (!IsAlnum(c) && c != '.' && c != '-' && (domain || (c != '_' && c != '+'))) return false;
  }
  // An IDNA label would be shown decoded.
  for (size_t i = 0; domain && i + 4 <= s.size(); ++i) {
    if (EqualsNoCase(s.substr(i, 4), "xn--")) return false;
  }
  return true;
}

bool IsPlainAddress(std::string_view s) {
  size_t at = s.find('@');
  return at != std::string_view::npos && IsPlainAtom(s.substr(0, at), false) &&
         IsPlainAtom(s.substr(at + 1), true);
}

// "local@domain" or "Words Of Letters <local@domain>": the text GMime writes for them is
// the text itself.
bool PlainFrom(std::string_view value, std::string* out) {
  if (IsPlainAddress(value)) {
    *out = value;
    return true;
  }
  size_t open = value.find(" <");
  if (open == std::string_view::npos || open == 0 || value.back() != '>') return false;
  std::string_view name = value.substr(0, open);
  if (name.back() == ' ') return false;  // spaces before '<' are written as one
  for (size_t i = 0; i < name.size(); ++i) {
    if (!IsAlnum(name[i]) && !(name[i] == ' ' && i > 0 && name[i - 1] != ' ')) return false;
  }
  if (!IsPlainAddress(value.substr(open + 2, value.size() - open - 3))) return false;
  *out = value;
  return true;
}

int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2;
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yoe = y - era * 400;
  int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// Reads digits [at, at + n) of s as a number; false when they are not all digits.
bool Number(std::string_view s, size_t at, size_t n, int* out) {
  if (at + n > s.size()) return false;
  int v = 0;
  for (size_t i = at; i < at + n; ++i) {
    if (!IsDigit(s[i])) return false;
    v = v * 10 + (s[i] - '0');
  }
  *out = v;
  return true;
}

// "[Day, ]D Mon YYYY HH:MM:SS +ZZZZ", exactly, into seconds since 1970.
bool PlainDate(std::string_view s, int64_t* out) {
  // Texts in place, not views: a table of pointers is data the loader must write.
  static constexpr char kDays[][4] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
  static constexpr char kMonths[][4] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  if (s.size() > 5 && s[3] == ',' && s[4] == ' ') {
    bool known = false;
    for (const char* d : kDays) known |= s.substr(0, 3) == d;
    if (!known) return false;
    s.remove_prefix(5);
  }
  size_t dayDigits = s.size() > 1 && IsDigit(s[1]) ? 2 : 1;
  int day = 0, year = 0, hour = 0, minute = 0, second = 0, zh = 0, zm = 0, month = 0;
  if (!Number(s, 0, dayDigits, &day)) return false;
  s.remove_prefix(dayDigits);
  // " Mon YYYY HH:MM:SS +ZZZZ"
  if (s.size() != 24 || s[0] != ' ' || s[4] != ' ' || s[9] != ' ' || s[12] != ':' ||
      s[15] != ':' || s[18] != ' ' || (s[19] != '+' && s[19] != '-')) {
    return false;
  }
  for (int m = 0; m < 12; ++m) {
    if (s.substr(1, 3) == kMonths[m]) month = m + 1;
  }
  if (month == 0 || !Number(s, 5, 4, &year) || !Number(s, 10, 2, &hour) ||
      !Number(s, 13, 2, &minute) || !Number(s, 16, 2, &second) || !Number(s, 20, 2, &zh) ||
      !Number(s, 22, 2, &zm)) {
    return false;
  }
  static constexpr int kMonthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  int monthDays = month == 2 && !leap ? 28 : kMonthDays[month - 1];
  if (year < 1970 || day < 1 || day > monthDays || hour > 23 || minute > 59 || second > 59 ||
      zh > 14 || zm > 59) {
    return false;
  }
  int64_t zone = (zh * 3600 + zm * 60) * (s[19] == '-' ? -1 : 1);
  *out = DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second - zone;
  return true;
}

// The type of a message that can hold no attachment: text/plain and parameters that name
// no file.
bool PlainType(std::string_view value) {
  value = Trim(value);
  if (value.size() < 10 || !EqualsNoCase(value.substr(0, 10), "text/plain")) return false;
  std::string_view rest = Trim(value.substr(10));
  if (rest.empty()) return true;
  if (rest.front() != ';') return false;
  for (size_t i = 0; i + 4 <= rest.size(); ++i) {
    if (EqualsNoCase(rest.substr(i, 4), "name")) return false;
  }
  for (char c : rest) {
    if (c == '(' || c == '\\') return false;  // comments and quoting: left to the parser
  }
  return true;
}

}  // namespace

bool ReadPlainMessage(const char* data, size_t size, MailMessage* out) {
  std::string_view text(data, size);
  std::string_view subject, from, date, type;
  bool haveSubject = false, haveFrom = false, haveDate = false, haveType = false;
  bool tracked = false;  // the header before a continuation line is one read here
  size_t headers = 0;    // message headers, Content-* not counted
  size_t at = 0;
  for (;;) {
    size_t nl = text.find('\n', at);
    if (nl == std::string_view::npos) return false;  // no blank line after the headers
    std::string_view line = text.substr(at, nl - at);
    at = nl + 1;
    if (line.empty()) break;
    for (char c : line) {
      if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) {
        return false;
      }
    }
    if (line[0] == ' ') {
      if (headers == 0 || tracked) return false;
      continue;
    }
    size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    std::string_view name = line.substr(0, colon);
    for (char c : name) {
      if (!IsAlnum(c) && c != '-') return false;
    }
    std::string_view value = line.substr(colon + 1);
    // Content-* headers belong to the body part: a message of those alone is one without
    // headers to the parser, a problem it reports.
    if (name.size() < 8 || !EqualsNoCase(name.substr(0, 8), "Content-")) ++headers;
    tracked = true;
    auto take = [&](bool* have, std::string_view* where) {
      if (*have) return false;  // which one a reading keeps is its own choice
      *have = true;
      *where = value;
      return true;
    };
    if (EqualsNoCase(name, "Subject")) {
      if (!take(&haveSubject, &subject)) return false;
    } else if (EqualsNoCase(name, "From")) {
      if (!take(&haveFrom, &from)) return false;
    } else if (EqualsNoCase(name, "Date")) {
      if (!take(&haveDate, &date)) return false;
    } else if (EqualsNoCase(name, "Content-Type")) {
      if (!take(&haveType, &type)) return false;
    } else if (EqualsNoCase(name, "Content-Disposition")) {
      return false;
    } else {
      tracked = false;
    }
  }
  // An empty body is left to the parser, which may count it as a part without content.
  if (headers == 0 || at >= size) return false;
  if (haveType && !PlainType(type)) return false;
  subject = Trim(subject);
  if (subject.find("=?") != std::string_view::npos) return false;
  std::string fromText;
  from = Trim(from);
  if (haveFrom && !from.empty() && !PlainFrom(from, &fromText)) return false;
  int64_t time = 0;
  date = Trim(date);
  if (haveDate && !date.empty() && !PlainDate(date, &time)) return false;
  *out = MailMessage();
  out->subject = subject.substr(0, kMaxHeaderBytes);
  out->from = fromText.substr(0, kMaxHeaderBytes);
  out->date = date.substr(0, kMaxHeaderBytes);
  out->time = time;
  return true;
}
