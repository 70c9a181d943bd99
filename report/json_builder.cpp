// Indented JSON text with correct separators and escaping.
#include "report/json_builder.h"

#include <charconv>
#include <cmath>

#include "report/report_text.h"

std::string JsonQuote(std::string_view bytes) {
  const std::string text = ValidUtf8(bytes);
  std::string quoted;
  quoted.reserve(text.size() + 2);
  quoted += '"';
  for (const char c : text) {
    switch (c) {
      case '"':
        quoted += "\\\"";
        break;
      case '\\':
        quoted += "\\\\";
        break;
      case '\n':
        quoted += "\\n";
        break;
      case '\r':
        quoted += "\\r";
        break;
      case '\t':
        quoted += "\\t";
        break;
      case '\b':
        quoted += "\\b";
        break;
      case '\f':
        quoted += "\\f";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          static constexpr char kHex[] = "0123456789abcdef";
          quoted += "\\u00";
          quoted += kHex[(c >> 4) & 0xF];
          quoted += kHex[c & 0xF];
        } else {
          quoted += c;
        }
    }
  }
  quoted += '"';
  return quoted;
}

void JsonBuilder::newline() {
  text_ += '\n';
  // The indent is two spaces per open container, so a member's depth follows hasItems_ directly.
  text_.append(2 * hasItems_.size(), ' ');
}

// hasItems_ holds one flag per open container, set once it has a member. A value that follows a
// key stays on the key's line, and a top-level value gets no separator.
void JsonBuilder::beforeValue() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (hasItems_.empty()) return;
  if (hasItems_.back()) text_ += ',';
  hasItems_.back() = true;
  newline();
}

void JsonBuilder::key(std::string_view name) {
  beforeValue();
  text_ += JsonQuote(name);
  text_ += ": ";
  // afterKey_ makes the next value skip the comma and newline, so it is written right after the ":
  // ".
  afterKey_ = true;
}

void JsonBuilder::beginObject() {
  beforeValue();
  text_ += '{';
  hasItems_.push_back(false);
}

void JsonBuilder::beginArray() {
  beforeValue();
  text_ += '[';
  hasItems_.push_back(false);
}

void JsonBuilder::endObject() {
  // An empty container closes on the line it opened, giving "{}", and closing the outermost
  // container ends the text with a newline.
  const bool hadItems = hasItems_.back();
  hasItems_.pop_back();
  if (hadItems) newline();
  text_ += '}';
  if (hasItems_.empty()) text_ += '\n';
}

void JsonBuilder::endArray() {
  const bool hadItems = hasItems_.back();
  hasItems_.pop_back();
  if (hadItems) newline();
  text_ += ']';
  if (hasItems_.empty()) text_ += '\n';
}

void JsonBuilder::string(std::string_view bytes) {
  beforeValue();
  text_ += JsonQuote(bytes);
}

void JsonBuilder::integer(uint64_t value) {
  beforeValue();
  text_ += std::to_string(value);
}

// An empty optional becomes JSON null, so readers can tell an absent count from a count of zero.
void JsonBuilder::optionalInteger(const std::optional<uint64_t>& value) {
  if (value.has_value()) {
    integer(*value);
  } else {
    null();
  }
}

namespace {

template <typename F>
void appendNumber(std::string& text, F value) {
  char digits[64];
  // std::to_chars without a format writes the shortest text that reads back to the same value,
  // independent of the locale.
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  text.append(digits, result.ptr);
}

}  // namespace

void JsonBuilder::number(float value) {
  // JSON has no NaN or infinity, so a non-finite value is written as null, and null() itself
  // handles the separator.
  if (!std::isfinite(value)) return null();
  beforeValue();
  appendNumber(text_, value);
}

void JsonBuilder::number(double value) {
  if (!std::isfinite(value)) return null();
  beforeValue();
  appendNumber(text_, value);
}

void JsonBuilder::boolean(bool value) {
  beforeValue();
  text_ += value ? "true" : "false";
}

void JsonBuilder::null() {
  beforeValue();
  text_ += "null";
}
