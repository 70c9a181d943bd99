// The stream one message is parsed from: a window of an open mail file. A line longer than
// any mail may carry (1 MB; mail lines are at most 998 bytes) is cut to its first 64 KB
// on the way, because the MIME parser keeps a header line whole in memory, several times
// over: a hostile line of gigabytes must not take the reader down. The message is then
// read as far as it can be, and the cut is reported.
//
// A message of up to 64 MB is read into memory once (MessageBuffer, kept from message to
// message) and parsed from there: the parser, and the attachment bodies after it, then read
// memory instead of the file. A larger message, or one with an overlong line, is read from
// the file as a window.
//
// Contract: file must be a GMime file stream (its descriptor is read with pread, so its
// position is not disturbed). The returned stream holds its own references.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

typedef struct _GMimeStream GMimeStream;
typedef struct _GByteArray GByteArray;

// The memory a reader parses its messages from, one at a time; grown as needed, never
// cleared (every byte parsed was read from the file first).
class MessageBuffer {
 public:
  MessageBuffer();
  ~MessageBuffer();
  MessageBuffer(const MessageBuffer&) = delete;
  MessageBuffer& operator=(const MessageBuffer&) = delete;
  GByteArray* bytes() { return bytes_; }

 private:
  GByteArray* bytes_;
};

// A stream of the bytes [start, end) of file, overlong lines cut. Appends a problem per cut
// (or a read error) to problems. Never returns null.
GMimeStream* OpenMessageStream(GMimeStream* file, uint64_t start, uint64_t end,
                               std::vector<std::string>* problems);

// The bytes [start, end) of file as a stream, read into buffer when they fit (see above),
// else as OpenMessageStream gives them. The stream must be released before buffer is used
// again.
GMimeStream* OpenMessage(GMimeStream* file, uint64_t start, uint64_t end, MessageBuffer* buffer,
                         std::vector<std::string>* problems);
