// Escaping and splitting of tab-separated text for the cluster's loads and reports.
#include "tools/cluster/tsv_text.h"

// Runs between escapes are appended in one piece. For "a", tab, "b" the loop appends "a", then the
// two bytes backslash and t, and sets start to 2. The last append then adds "b". Only backslash,
// tab, newline and CR are replaced; every other byte passes through unchanged.
void AppendTsvText(std::string& out, std::string_view text) {
  // Runs without a byte to escape are appended whole: names rarely hold one.
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const char* escaped = c == '\\'   ? "\\\\"
                          : c == '\t' ? "\\t"
                          : c == '\n' ? "\\n"
                          : c == '\r' ? "\\r"
                                      : nullptr;
    if (escaped == nullptr) continue;
    out.append(text.data() + start, i - start);
    out.append(escaped, 2);
    start = i + 1;
  }
  out.append(text.data() + start, text.size() - start);
}

std::string UnescapeTsvText(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (size_t i = 0; i < field.size(); ++i) {
    char c = field[i];
    // A backslash as the last byte has nothing after it, so it is kept as a plain backslash.
    if (c != '\\' || i + 1 == field.size()) {
      out += c;
      continue;
    }
    char next = field[++i];
    switch (next) {
      case 't':
        out += '\t';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case '0':
        out += '\0';
        break;
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      default:
        out += next;  // \\ \' and any other escaped character
    }
  }
  return out;
}

// Example: "a", tab, tab, "b" with capacity 4 gives "a", "" and "b", count 3. An empty line gives
// one empty field. The loop ends once capacity fields are filled, so count never exceeds capacity.
void SplitTsvLine(std::string_view line, std::string_view* fields, size_t capacity,
                  size_t* count) {
  size_t n = 0;
  size_t start = 0;
  while (n < capacity) {
    size_t tab = line.find('\t', start);
    if (tab == std::string_view::npos) {
      fields[n++] = line.substr(start);
      break;
    }
    fields[n++] = line.substr(start, tab - start);
    start = tab + 1;
  }
  *count = n;
}
