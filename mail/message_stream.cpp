// Message windows with overlong lines cut (see message_stream.h).
#include "mail/message_stream.h"

#include <gmime/gmime.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr uint64_t kLongLine = 1 << 20;  // lines longer than this are cut...
constexpr uint64_t kKeep = 64 << 10;     // ...to their first bytes
constexpr size_t kMaxCuts = 1024;        // then the rest of the message is dropped
constexpr size_t kChunk = 1 << 20;
constexpr uint64_t kInMemory = 64 << 20;  // larger messages are parsed from the file

struct Cut {
  uint64_t from, to;  // bytes [from, to) are left out
};

// Finds the overlong lines of [start, end). False on a read error.
bool FindCuts(int fd, uint64_t start, uint64_t end, std::vector<Cut>* cuts,
              std::string* error) {
  std::vector<char> buffer(kChunk);
  uint64_t lineStart = start;
  auto endLine = [&](uint64_t lineEnd) {  // lineEnd: offset of the '\n' or of the end
    if (lineEnd - lineStart > kLongLine && cuts->size() <= kMaxCuts) {
      cuts->push_back({lineStart + kKeep, cuts->size() == kMaxCuts ? end : lineEnd});
    }
  };
  for (uint64_t at = start; at < end;) {
    size_t want = end - at < kChunk ? static_cast<size_t>(end - at) : kChunk;
    ssize_t got = ::pread(fd, buffer.data(), want, static_cast<off_t>(at));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      *error = got < 0 ? std::strerror(errno) : "the file ended early";
      return false;
    }
    const char* p = buffer.data();
    const char* stop = p + got;
    while (const char* nl = static_cast<const char*>(std::memchr(p, '\n', stop - p))) {
      uint64_t offset = at + static_cast<uint64_t>(nl - buffer.data());
      endLine(offset);
      lineStart = offset + 1;
      p = nl + 1;
    }
    at += static_cast<uint64_t>(got);
  }
  if (lineStart < end) endLine(end);
  return true;
}

}  // namespace

GMimeStream* OpenMessageStream(GMimeStream* file, uint64_t start, uint64_t end,
                               std::vector<std::string>* problems) {
  std::vector<Cut> cuts;
  std::string error;
  if (!FindCuts(GMIME_STREAM_FS(file)->fd, start, end, &cuts, &error)) {
    problems->push_back("reading the message failed: " + error);
  }
  if (cuts.empty()) {
    return g_mime_stream_substream(file, static_cast<gint64>(start), static_cast<gint64>(end));
  }
  const Cut& first = cuts.front();
  problems->push_back(
      std::to_string(cuts.size()) + " overlong line" + (cuts.size() == 1 ? "" : "s") +
      " (the first of " + std::to_string(first.to - first.from + kKeep) + " bytes at byte " +
      std::to_string(first.from - kKeep - start) + " of the message) cut to " +
      std::to_string(kKeep) + " bytes; the parts holding them are not measured whole");
  GMimeStream* cat = g_mime_stream_cat_new();
  uint64_t from = start;
  for (const Cut& cut : cuts) {
    GMimeStream* piece =
        g_mime_stream_substream(file, static_cast<gint64>(from), static_cast<gint64>(cut.from));
    g_mime_stream_cat_add_source(GMIME_STREAM_CAT(cat), piece);
    g_object_unref(piece);
    from = cut.to;
  }
  GMimeStream* piece =
      g_mime_stream_substream(file, static_cast<gint64>(from), static_cast<gint64>(end));
  g_mime_stream_cat_add_source(GMIME_STREAM_CAT(cat), piece);
  g_object_unref(piece);
  return cat;
}

MessageBuffer::MessageBuffer() : bytes_(g_byte_array_new()) {}
MessageBuffer::~MessageBuffer() { g_byte_array_unref(bytes_); }

namespace {

// Whether no line of [data, data + size) can be longer than kLongLine: true when every
// aligned block of half that length holds a line end (such a line would cover a whole
// block). A few hundred memchr calls per gigabyte, each stopping at its block's first line.
bool NoLongLines(const char* data, size_t size) {
  constexpr size_t kBlock = kLongLine / 2;
  for (size_t at = 0; at + kBlock <= size; at += kBlock) {
    if (std::memchr(data + at, '\n', kBlock) == nullptr) return false;
  }
  return true;
}

// Reads [start, end) of fd into bytes; false on a read error or a file that ended early.
bool ReadWhole(int fd, uint64_t start, uint64_t end, GByteArray* bytes) {
  g_byte_array_set_size(bytes, static_cast<guint>(end - start));
  uint64_t done = 0;
  while (start + done < end) {
    ssize_t got = ::pread(fd, bytes->data + done, static_cast<size_t>(end - start - done),
                          static_cast<off_t>(start + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += static_cast<uint64_t>(got);
  }
  return true;
}

}  // namespace

GMimeStream* OpenMessage(GMimeStream* file, uint64_t start, uint64_t end, MessageBuffer* buffer,
                         std::vector<std::string>* problems) {
  if (end < start || end - start > kInMemory) {
    return OpenMessageStream(file, start, end, problems);
  }
  GByteArray* bytes = buffer->bytes();
  // A read error, or a line to cut: the file path reads again and says what went wrong.
  if (!ReadWhole(GMIME_STREAM_FS(file)->fd, start, end, bytes) ||
      !NoLongLines(reinterpret_cast<const char*>(bytes->data), bytes->len)) {
    return OpenMessageStream(file, start, end, problems);
  }
  GMimeStream* stream = g_mime_stream_mem_new_with_byte_array(bytes);
  g_mime_stream_mem_set_owner(GMIME_STREAM_MEM(stream), FALSE);
  return stream;
}
