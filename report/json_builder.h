// A small builder of indented JSON text: objects, arrays, strings, integers, floats,
// booleans and null, with the commas and indentation in the right places. Strings are
// escaped and made valid UTF-8 (see ValidUtf8), so any bytes give a valid document.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

class JsonBuilder {
 public:
  // Containers; inside an object every value is preceded by key().
  void beginObject();
  void endObject();
  void beginArray();
  void endArray();
  void key(std::string_view name);

  void string(std::string_view bytes);
  void integer(uint64_t value);
  void optionalInteger(const std::optional<uint64_t>& value);  // null when absent
  // Shortest text that reads back as the same float; null for NaN and infinities.
  void number(float value);
  void number(double value);
  void boolean(bool value);
  void null();

  // key() followed by the value.
  template <typename T>
  void field(std::string_view name, const T& value);

  // The document so far, with a final newline once the outermost container is closed.
  const std::string& text() const { return text_; }

 private:
  void beforeValue();
  void newline();

  std::string text_;
  std::vector<bool> hasItems_;  // one entry per open container
  bool afterKey_ = false;
};

// The JSON string literal of bytes, quotes included.
std::string JsonQuote(std::string_view bytes);

template <typename T>
void JsonBuilder::field(std::string_view name, const T& value) {
  key(name);
  if constexpr (std::is_same_v<T, bool>) {
    boolean(value);
  } else if constexpr (std::is_same_v<T, std::optional<uint64_t>>) {
    optionalInteger(value);
  } else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) {
    number(value);
  } else if constexpr (std::is_integral_v<T>) {
    integer(static_cast<uint64_t>(value));
  } else {
    string(value);
  }
}
