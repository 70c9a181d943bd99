// A base64 decoder for the common case only: bodies whose padding stands where an encoder
// puts it. It decodes 32 characters at a time with AVX2 where the CPU has it, else four at
// a time with lookup tables, and skips line breaks and any other byte outside the alphabet,
// as GMime's decoder does. Whenever the input is not plainly well-formed ('=' anywhere but in
// the last group, characters after the padding, a last group cut short), it says so, and the
// caller decodes the whole body with GMime instead: on every input it accepts, its output is
// GMime's byte for byte (the mail fuzz targets and tests/import compare the two).
//
// Contract: Step() any number of times, then Finish() once. No allocation, no state beyond
// the object; one object per body, not shared between threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class CleanBase64Decoder {
 public:
  CleanBase64Decoder();
  // Without the vector instructions even where the CPU has them (to compare the two).
  explicit CleanBase64Decoder(bool vector);

  // Most bytes Step() writes for size input bytes.
  static constexpr size_t MaxOutput(size_t size) { return size / 4 * 3 + 3; }

  // Decodes in[0, size) into out (room for MaxOutput(size) bytes); returns the bytes
  // written. After the input proved irregular, clean() is false and the output is
  // meaningless.
  size_t Step(const char* in, size_t size, unsigned char* out);
  // True when the whole input was regular base64 (the last group complete).
  bool Finish() const { return clean_ && pending_ == 0; }
  bool clean() const { return clean_; }

 private:
  uint32_t acc_ = 0;   // sextets of the group being read
  int pending_ = 0;    // how many (0-3)
  int pads_ = 0;       // '=' seen in the group being read
  bool done_ = false;  // the padded last group was read: only line breaks may follow
  bool clean_ = true;
  bool avx2_;  // 32 characters at a time where the CPU allows
};

// The whole of in decoded; false (out meaningless) when in is not regular.
bool DecodeCleanBase64(std::string_view in, std::string* out);
