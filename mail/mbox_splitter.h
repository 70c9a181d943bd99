// Splits an mbox file into its messages without holding more than one read buffer: a
// message starts after each line that begins with "From " (the separator line itself is
// not part of the message), and ends where the next separator line starts, less the one
// blank line that precedes a separator. Lines of a message that begin with "From " are
// expected to be quoted as ">From " by whoever wrote the file; they are left as they are.
//
// Contract: reads the descriptor with pread() from the file's start up to the size given
// (the size at open: an mbox appended to meanwhile is read as it was); never moves the
// descriptor's position and never writes. Offsets are byte offsets in the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct MboxMessage {
  uint64_t separator = 0;  // offset of the "From " line
  uint64_t start = 0;      // first byte of the message (after the separator line)
  uint64_t end = 0;        // one past its last byte
};

class MboxSplitter {
 public:
  // fd: an open, readable descriptor (not owned); size: the bytes of it to read.
  MboxSplitter(int fd, uint64_t size);
  // Starts the search at from instead of the file's start: the first message is the one
  // whose separator line starts at or after from. The messages found are then exactly
  // those the splitter of the whole file finds from there on (a separator is any line that
  // starts with "From ", whatever came before it).
  MboxSplitter(int fd, uint64_t size, uint64_t from);

  // The next message; false at the end of the file or on a read error (then error() says
  // which). Bytes before the first separator are not a message and are skipped.
  bool Next(MboxMessage* message);
  const std::string& error() const { return error_; }

 private:
  // Finds the next separator line at or after scan_; false at the end of the file.
  bool FindSeparator(uint64_t* lineStart, uint64_t* lineEnd);
  bool Fill();  // reads more bytes into the buffer, keeping the unscanned tail

  int fd_;
  uint64_t size_;
  std::vector<char> buffer_;
  uint64_t bufferStart_ = 0;  // file offset of buffer_[0]
  size_t used_ = 0;           // bytes of buffer_ holding data
  uint64_t scan_ = 0;         // file offset where the search for a separator resumes
  bool eof_ = false;
  bool checkedFileStart_ = false;
  enum class State { kBeforeFirst, kInMessage, kDone } state_ = State::kBeforeFirst;
  uint64_t pendingStart_ = 0;
  uint64_t pendingSeparator_ = 0;
  uint64_t blankBefore_ = 0;  // bytes of the blank line before the last separator found
  std::string error_;
};
