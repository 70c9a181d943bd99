// The ZDX file layout, stated once for everything that reads or writes it: the runtime
// layer, the ZDX writer of the tools and tests, and the benchmark's bare reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr int64_t ZDX_APPLICATION_ID = 0x5A445831;  // "ZDX1"
constexpr int ZDX_USER_VERSION = 1;

// An attachment is a $FILE item whose value is a 16-bit little-endian type word of 3,
// the 24-byte stored descriptor, then the file name (nameLength bytes, unterminated).
constexpr uint16_t ZDX_ATTACHMENT_TYPE = 3;
constexpr size_t ZDX_TYPE_WORD_SIZE = 2;
constexpr size_t ZDX_DESCRIPTOR_SIZE = 24;
constexpr size_t ZDX_ATTACHMENT_HEADER_SIZE = ZDX_TYPE_WORD_SIZE + ZDX_DESCRIPTOR_SIZE;

// The stored descriptor, little-endian and packed: object type (2), object id (4),
// name length (2), compression type (2), file size (4), flags (2), modification time
// (8, signed seconds since 1970).
struct ZdxDescriptor {
  uint16_t objectType = 0;
  uint32_t objectId = 0;
  uint16_t nameLength = 0;
  uint16_t compression = 0;
  uint32_t fileSize = 0;
  uint16_t flags = 0;
  int64_t modified = 0;
};

namespace zdx_layout_detail {
inline uint64_t little(const unsigned char* p, int bytes) {
  uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}
inline void put(std::string* out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
}  // namespace zdx_layout_detail

inline uint16_t ZdxTypeWord(const unsigned char* value) {
  return static_cast<uint16_t>(zdx_layout_detail::little(value, 2));
}

// Reads the ZDX_DESCRIPTOR_SIZE bytes at p (the caller makes sure they are there).
inline ZdxDescriptor ZdxDecodeDescriptor(const unsigned char* p) {
  using zdx_layout_detail::little;
  ZdxDescriptor d;
  d.objectType = static_cast<uint16_t>(little(p + 0, 2));
  d.objectId = static_cast<uint32_t>(little(p + 2, 4));
  d.nameLength = static_cast<uint16_t>(little(p + 6, 2));
  d.compression = static_cast<uint16_t>(little(p + 8, 2));
  d.fileSize = static_cast<uint32_t>(little(p + 10, 4));
  d.flags = static_cast<uint16_t>(little(p + 14, 2));
  d.modified = static_cast<int64_t>(little(p + 16, 8));
  return d;
}

// Appends the type word of an attachment and the descriptor.
inline void ZdxEncodeAttachmentHeader(const ZdxDescriptor& d, std::string* out) {
  using zdx_layout_detail::put;
  put(out, ZDX_ATTACHMENT_TYPE, 2);
  put(out, d.objectType, 2);
  put(out, d.objectId, 4);
  put(out, d.nameLength, 2);
  put(out, d.compression, 2);
  put(out, d.fileSize, 4);
  put(out, d.flags, 2);
  put(out, static_cast<uint64_t>(d.modified), 8);
}
