// The table-driven base64 decoder for well-formed bodies (see clean_base64.h).
#include "mail/clean_base64.h"

#include <immintrin.h>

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

// 32 alphabet characters to 24 bytes with AVX2; returns 32, or (nothing written) where the
// first character that is not a plain alphabet character ('=', a line break) stands. The
// characters' high and low nibbles index two bit tables whose AND is zero only for the
// alphabet; the high nibble (and whether the character is '/') then picks what to add to turn a
// character into its sextet; multiply-adds pack four sextets into three bytes.
__attribute__((target("avx2"))) int Decode32(const unsigned char* in, unsigned char* out) {
  const __m256i chars = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
  const __m256i nibble = _mm256_set1_epi8(0x0f);
  const __m256i hi = _mm256_and_si256(_mm256_srli_epi32(chars, 4), nibble);
  const __m256i lo = _mm256_and_si256(chars, nibble);
  const __m256i lutLo =
      _mm256_setr_epi8(0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13, 0x1a,
                       0x1b, 0x1b, 0x1b, 0x1a, 0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
                       0x11, 0x11, 0x13, 0x1a, 0x1b, 0x1b, 0x1b, 0x1a);
  const __m256i lutHi =
      _mm256_setr_epi8(0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10, 0x10,
                       0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08,
                       0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10);
  const __m256i classLo = _mm256_shuffle_epi8(lutLo, lo);
  const __m256i classHi = _mm256_shuffle_epi8(lutHi, hi);
  if (!_mm256_testz_si256(classLo, classHi)) {
    const __m256i good =
        _mm256_cmpeq_epi8(_mm256_and_si256(classLo, classHi), _mm256_setzero_si256());
    return __builtin_ctz(~static_cast<uint32_t>(_mm256_movemask_epi8(good)));
  }
  const __m256i lutRoll =
      _mm256_setr_epi8(0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16, 19, 4,
                       -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m256i slash = _mm256_cmpeq_epi8(chars, _mm256_set1_epi8('/'));
  const __m256i roll = _mm256_shuffle_epi8(lutRoll, _mm256_add_epi8(slash, hi));
  const __m256i sextets = _mm256_add_epi8(chars, roll);
  const __m256i pairs = _mm256_maddubs_epi16(sextets, _mm256_set1_epi32(0x01400140));
  const __m256i words = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00011000));
  const __m256i bytes = _mm256_shuffle_epi8(
      words, _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1, 2, 1, 0,
                              6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1));
  const __m256i packed =
      _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(packed));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 16), _mm256_extracti128_si256(packed, 1));
  return 32;
}

// Asked anew per decoder (a read of what the C runtime found at start), so that no state is
// kept here.
bool HasAvx2() { return __builtin_cpu_supports("avx2"); }

}  // namespace

CleanBase64Decoder::CleanBase64Decoder() : avx2_(HasAvx2()) {}
CleanBase64Decoder::CleanBase64Decoder(bool vector) : avx2_(vector && HasAvx2()) {}

size_t CleanBase64Decoder::Step(const char* in, size_t size, unsigned char* out) {
  const auto* p = reinterpret_cast<const unsigned char*>(in);
  const unsigned char* end = p + size;
  unsigned char* o = out;
  while (p < end && clean_) {
    // Whole groups between line breaks: four table lookups, three bytes out.
    if (pending_ == 0 && !done_) {
      if (avx2_) {
        bool after = false;  // the 32 characters before p were decoded as a block
        while (end - p >= 32) {
          int valid = Decode32(p, o);
          if (valid == 32) {
            p += 32;
            o += 24;
            after = true;
            continue;
          }
          // The rest of a line, shorter than a block, is decoded by the block that ends
          // with it: it overlaps the one before by whole groups, rewriting the same bytes.
          if (after && valid > 0 && valid % 4 == 0) {
            Decode32(p + valid - 32, o + valid / 4 * 3 - 24);
            p += valid;
            o += valid / 4 * 3;
          }
          break;
        }
      }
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
