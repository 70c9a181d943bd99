// Streaming measurement of a leaf MIME part's body (see part_reader.h).
#include "mail/part_reader.h"

#include <gmime/gmime.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "mail/clean_base64.h"

namespace {

constexpr size_t kChunk = 64 * 1024;

// Whether a base64 decoder consumes the byte: the alphabet and the padding.
bool InBase64Alphabet(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         c == '+' || c == '/' || c == '=';
}

class DecodedSink {
 public:
  explicit DecodedSink(MailAttachment* out) : out_(out) {}

  void Take(const char* data, size_t size) {
    out_->fileSize += size;
    sha_.Update(data, size);
  }
  bool Finish() { return sha_.Finish(&out_->digest); }

 private:
  MailAttachment* out_;
  Sha256 sha_;
};

struct FilterUnref {
  void operator()(GMimeFilter* f) const { g_object_unref(f); }
};

// The encoded body's bytes as they are handed to a callback, [data, data + size) a piece at a
// time: where the body lies in memory (the message was read into memory), straight from
// there; otherwise copied out of the stream through buffer. False on a read error.
template <typename Take>
bool ForEachPiece(GMimeStream* raw, std::vector<char>* buffer, Take take) {
  if (GMIME_IS_STREAM_MEM(raw)) {
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(raw));
    if (bytes == nullptr) return true;
    gint64 begin = raw->bound_start < 0 ? 0 : raw->bound_start;
    gint64 end = raw->bound_end < 0 || raw->bound_end > static_cast<gint64>(bytes->len)
                     ? static_cast<gint64>(bytes->len)
                     : raw->bound_end;
    const char* at = reinterpret_cast<const char*>(bytes->data);
    for (gint64 p = begin; p < end; p += static_cast<gint64>(kChunk)) {
      size_t size = static_cast<size_t>(std::min<gint64>(end - p, kChunk));
      if (!take(at + p, size)) return true;
    }
    return true;
  }
  if (g_mime_stream_reset(raw) != 0) return false;
  buffer->resize(kChunk);
  for (;;) {
    if (g_mime_stream_eos(raw)) return true;
    ssize_t got = g_mime_stream_read(raw, buffer->data(), buffer->size());
    if (got < 0) return g_mime_stream_eos(raw);
    if (got == 0) return true;
    if (!take(buffer->data(), static_cast<size_t>(got))) return true;
  }
}

// A base64 body that is plainly well-formed, decoded by CleanBase64Decoder and hashed as it
// is decoded, one piece in cache at a time. False when the body is irregular, cannot be
// read or kept whole: then nothing of out counts, and GMime's decoder reads it again.
bool ReadCleanBase64(GMimeStream* raw, const PartReadOptions& options, MailAttachment* out) {
  out->fileSize = out->storedSize = 0;
  out->data.clear();
  out->hasData = options.keepData;
  CleanBase64Decoder decoder;
  Sha256 sha;
  unsigned char decoded[CleanBase64Decoder::MaxOutput(kChunk)];
  std::vector<char> buffer;
  bool ok = true;
  bool read = ForEachPiece(raw, &buffer, [&](const char* data, size_t size) {
    out->storedSize += size;
    if (out->hasData) {
      if (out->storedSize > options.dataLimit) return ok = false;
      out->data.append(data, size);
    }
    size_t n = decoder.Step(data, size, decoded);
    if (!decoder.clean()) return ok = false;
    out->fileSize += n;
    return ok = sha.Update(decoded, n);
  });
  return read && ok && decoder.Finish() && sha.Finish(&out->digest);
}

}  // namespace

bool ReadPartBody(GMimePart* part, const PartReadOptions& options, MailAttachment* out,
                  std::string* problem) {
  out->fileSize = out->storedSize = 0;
  out->data.clear();
  out->hasData = options.keepData;
  DecodedSink sink(out);
  GMimeDataWrapper* content = g_mime_part_get_content(part);
  GMimeStream* raw = content ? g_mime_data_wrapper_get_stream(content) : nullptr;
  if (raw == nullptr) return sink.Finish();  // a part without a body: zero bytes

  GMimeContentEncoding encoding = g_mime_data_wrapper_get_encoding(content);
  if (encoding == GMIME_CONTENT_ENCODING_BASE64 && !options.gmimeOnly &&
      ReadCleanBase64(raw, options, out)) {
    return true;
  }
  out->fileSize = out->storedSize = 0;
  out->data.clear();
  out->hasData = options.keepData;
  std::unique_ptr<GMimeFilter, FilterUnref> decoder;
  if (encoding == GMIME_CONTENT_ENCODING_BASE64 ||
      encoding == GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE ||
      encoding == GMIME_CONTENT_ENCODING_UUENCODE) {
    decoder.reset(g_mime_filter_basic_new(encoding, FALSE));
  }
  const bool base64 = encoding == GMIME_CONTENT_ENCODING_BASE64;
  uint64_t base64Chars = 0;

  std::vector<char> buffer(kChunk);
  bool fits = true;
  if (g_mime_stream_reset(raw) != 0) {
    *problem = "its body cannot be read";
    sink.Finish();
    return false;
  }
  for (;;) {
    // A bounded stream answers -1 once at its end: ask first.
    if (g_mime_stream_eos(raw)) break;
    ssize_t got = g_mime_stream_read(raw, buffer.data(), buffer.size());
    if (got < 0 && g_mime_stream_eos(raw)) break;
    if (got < 0) {
      *problem = "reading its body failed";
      sink.Finish();
      return false;
    }
    if (got == 0) break;
    out->storedSize += static_cast<uint64_t>(got);
    if (out->hasData) {
      if (out->storedSize > options.dataLimit) {
        fits = false;
        out->hasData = false;
        out->data.clear();
        out->data.shrink_to_fit();
      } else {
        out->data.append(buffer.data(), static_cast<size_t>(got));
      }
    }
    if (base64) {
      for (ssize_t i = 0; i < got; ++i) {
        base64Chars += InBase64Alphabet(static_cast<unsigned char>(buffer[i]));
      }
    }
    if (decoder) {
      char* decoded = nullptr;
      size_t length = 0, prespace = 0;
      g_mime_filter_filter(decoder.get(), buffer.data(), static_cast<size_t>(got), 0, &decoded,
                           &length, &prespace);
      sink.Take(decoded, length);
    } else {
      sink.Take(buffer.data(), static_cast<size_t>(got));
    }
  }
  if (decoder) {
    char* decoded = nullptr;
    size_t length = 0, prespace = 0;
    g_mime_filter_complete(decoder.get(), buffer.data(), 0, 0, &decoded, &length, &prespace);
    sink.Take(decoded, length);
  }
  if (!sink.Finish()) {
    *problem = "computing its SHA-256 failed";
    return false;
  }
  if (!fits) {
    *problem = "its body exceeds the " + std::to_string(options.dataLimit) +
               " bytes that can be kept; its bytes are not stored";
    return false;
  }
  if (base64 && base64Chars % 4 != 0) {
    *problem = "its base64 body ends in the middle of a group (truncated)";
    return false;
  }
  return true;
}
