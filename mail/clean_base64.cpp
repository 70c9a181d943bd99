// The table-driven base64 decoder for well-formed bodies (see clean_base64.h).
#include "mail/clean_base64.h"

#include <array>

namespace {

constexpr uint8_t kSkip = 0xff;  // not in the alphabet: line breaks, spaces, anything else
constexpr uint8_t kPad = 64;     // '='

constexpr std::array<uint8_t, 256> MakeRanks() {
  std::array<uint8_t, 256> ranks{};
  for (auto& r : ranks) r = kSkip;
  const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (int i = 0; i < 64; ++i)
    ranks[static_cast<unsigned char>(alphabet[i])] = static_cast<uint8_t>(i);
  ranks['='] = kPad;
  return ranks;
}

constexpr std::array<uint8_t, 256> kRanks = MakeRanks();

// One table per position in a group: the sextet already shifted into place, or a bit
// above the 24 data bits for anything that is not a plain alphabet character.
constexpr uint32_t kBad = 1u << 24;
constexpr std::array<uint32_t, 256> MakeShifted(int shift) {
  std::array<uint32_t, 256> table{};
  for (int c = 0; c < 256; ++c) {
    uint8_t r = kRanks[c];
    table[c] = r < 64 ? static_cast<uint32_t>(r) << shift : kBad;
  }
  return table;
}

constexpr std::array<uint32_t, 256> kAt0 = MakeShifted(18);
constexpr std::array<uint32_t, 256> kAt1 = MakeShifted(12);
constexpr std::array<uint32_t, 256> kAt2 = MakeShifted(6);
constexpr std::array<uint32_t, 256> kAt3 = MakeShifted(0);

}  // namespace

size_t CleanBase64Decoder::Step(const char* in, size_t size, unsigned char* out) {
  const auto* p = reinterpret_cast<const unsigned char*>(in);
  const unsigned char* end = p + size;
  unsigned char* o = out;
  while (p < end && clean_) {
    // Whole groups between line breaks: four table lookups, three bytes out.
    if (pending_ == 0 && !done_) {
      while (end - p >= 8) {
        uint32_t a = kAt0[p[0]] | kAt1[p[1]] | kAt2[p[2]] | kAt3[p[3]];
        uint32_t b = kAt0[p[4]] | kAt1[p[5]] | kAt2[p[6]] | kAt3[p[7]];
        if ((a | b) & kBad) break;
        o[0] = static_cast<unsigned char>(a >> 16);
        o[1] = static_cast<unsigned char>(a >> 8);
        o[2] = static_cast<unsigned char>(a);
        o[3] = static_cast<unsigned char>(b >> 16);
        o[4] = static_cast<unsigned char>(b >> 8);
        o[5] = static_cast<unsigned char>(b);
        o += 6;
        p += 8;
      }
      if (end - p >= 4) {
        uint32_t a = kAt0[p[0]] | kAt1[p[1]] | kAt2[p[2]] | kAt3[p[3]];
        if (!(a & kBad)) {
          o[0] = static_cast<unsigned char>(a >> 16);
          o[1] = static_cast<unsigned char>(a >> 8);
          o[2] = static_cast<unsigned char>(a);
          o += 3;
          p += 4;
          continue;
        }
      }
    }
    if (p == end) break;
    // One byte at a time: a line break, a group split by one, or the padding.
    uint8_t r = kRanks[*p++];
    if (r == kSkip) continue;
    if (done_) {
      clean_ = false;  // more characters after the padded last group
      break;
    }
    if (r == kPad) {
      if (pending_ < 2) {
        clean_ = false;  // padding where no encoder puts it
        break;
      }
      ++pads_;
      acc_ <<= 6;
    } else {
      if (pads_ > 0) {
        clean_ = false;  // a character after '=' in the same group
        break;
      }
      acc_ = (acc_ << 6) | r;
    }
    if (++pending_ == 4) {
      unsigned char group[3] = {static_cast<unsigned char>(acc_ >> 16),
                                static_cast<unsigned char>(acc_ >> 8),
                                static_cast<unsigned char>(acc_)};
      for (int i = 0; i < 3 - pads_; ++i) *o++ = group[i];
      done_ = pads_ > 0;
      pending_ = 0;
      pads_ = 0;
      acc_ = 0;
    }
  }
  return static_cast<size_t>(o - out);
}

bool DecodeCleanBase64(std::string_view in, std::string* out) {
  CleanBase64Decoder decoder;
  out->resize(CleanBase64Decoder::MaxOutput(in.size()));
  size_t n = decoder.Step(in.data(), in.size(), reinterpret_cast<unsigned char*>(out->data()));
  out->resize(n);
  return decoder.Finish();
}
