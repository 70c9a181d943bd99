// The streaming mbox splitter (see mbox_splitter.h).
#include "mail/mbox_splitter.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr size_t kBufferSize = 1 << 20;
constexpr uint64_t kHistory = 8;  // bytes kept before the scan point: the blank-line check

}  // namespace

MboxSplitter::MboxSplitter(int fd, uint64_t size)
    : fd_(fd), size_(size), buffer_(kBufferSize) {}

MboxSplitter::MboxSplitter(int fd, uint64_t size, uint64_t from) : MboxSplitter(fd, size) {
  if (from == 0) return;
  // A separator at from is found through the line end just before it.
  if (from > size) from = size + 1;
  bufferStart_ = scan_ = from - 1;
  checkedFileStart_ = true;
}

bool MboxSplitter::Fill() {
  if (eof_) return false;
  uint64_t keepFrom = scan_ > bufferStart_ + kHistory ? scan_ - kHistory : bufferStart_;
  size_t drop = static_cast<size_t>(keepFrom - bufferStart_);
  if (drop > used_) drop = used_;
  std::memmove(buffer_.data(), buffer_.data() + drop, used_ - drop);
  used_ -= drop;
  bufferStart_ += drop;
  for (;;) {
    uint64_t at = bufferStart_ + used_;
    size_t room = buffer_.size() - used_;
    if (size_ - at < room) room = static_cast<size_t>(size_ - at);
    ssize_t got =
        room == 0 ? 0 : ::pread(fd_, buffer_.data() + used_, room, static_cast<off_t>(at));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error_ = std::string("read error: ") + std::strerror(errno);
      eof_ = true;
      return false;
    }
    if (got == 0) {
      eof_ = true;
      return false;
    }
    used_ += static_cast<size_t>(got);
    return true;
  }
}

bool MboxSplitter::FindSeparator(uint64_t* lineStart, uint64_t* lineEnd) {
  // The start of a line that begins with "From ": the file's first byte, or after a '\n'.
  uint64_t found = 0;
  for (;;) {
    uint64_t end = bufferStart_ + used_;
    if (!checkedFileStart_) {
      if (end < 5 && Fill()) continue;
      checkedFileStart_ = true;
      if (end >= 5 && std::memcmp(buffer_.data(), "From ", 5) == 0) {
        found = 0;
        break;
      }
    }
    size_t at = static_cast<size_t>(scan_ - bufferStart_);
    const char* nl =
        scan_ < end
            ? static_cast<const char*>(std::memchr(buffer_.data() + at, '\n', used_ - at))
            : nullptr;
    if (nl == nullptr) {
      scan_ = end;
      if (!Fill()) return false;
      continue;
    }
    uint64_t nlOffset = bufferStart_ + static_cast<uint64_t>(nl - buffer_.data());
    if (nlOffset + 6 > end && !eof_) {
      scan_ = nlOffset;  // the five bytes after the line end are not read yet
      Fill();
      continue;
    }
    if (nlOffset + 6 <= end &&
        std::memcmp(buffer_.data() + (nlOffset + 1 - bufferStart_), "From ", 5) == 0) {
      found = nlOffset + 1;
      break;
    }
    scan_ = nlOffset + 1;
  }
  // A blank line before the separator belongs to neither message (LF or CR LF).
  auto byteAt = [&](uint64_t offset) {
    return buffer_[static_cast<size_t>(offset - bufferStart_)];
  };
  blankBefore_ = 0;
  if (found >= bufferStart_ + 4 && byteAt(found - 1) == '\n' && byteAt(found - 2) == '\r' &&
      byteAt(found - 3) == '\n' && byteAt(found - 4) == '\r') {
    blankBefore_ = 2;
  } else if (found >= bufferStart_ + 2 && byteAt(found - 1) == '\n' &&
             byteAt(found - 2) == '\n') {
    blankBefore_ = 1;
  }
  *lineStart = found;
  // Skip the separator line, however long.
  scan_ = found;
  for (;;) {
    uint64_t end = bufferStart_ + used_;
    size_t at = static_cast<size_t>(scan_ - bufferStart_);
    const char* nl =
        scan_ < end
            ? static_cast<const char*>(std::memchr(buffer_.data() + at, '\n', used_ - at))
            : nullptr;
    if (nl != nullptr) {
      *lineEnd = bufferStart_ + static_cast<uint64_t>(nl - buffer_.data()) + 1;
      // Resume at this line end, so that a separator right after it is found too.
      scan_ = *lineEnd - 1;
      return true;
    }
    scan_ = end;
    if (!Fill()) {
      *lineEnd = bufferStart_ + used_;
      scan_ = *lineEnd;
      return true;
    }
  }
}

bool MboxSplitter::Next(MboxMessage* message) {
  uint64_t lineStart = 0, lineEnd = 0;
  if (state_ == State::kBeforeFirst) {
    if (!FindSeparator(&lineStart, &lineEnd)) {
      state_ = State::kDone;
      return false;
    }
    pendingSeparator_ = lineStart;
    pendingStart_ = lineEnd;
    state_ = State::kInMessage;
  }
  if (state_ == State::kDone) return false;
  message->separator = pendingSeparator_;
  message->start = pendingStart_;
  if (FindSeparator(&lineStart, &lineEnd)) {
    message->end = lineStart - blankBefore_;
    if (message->end < message->start) message->end = message->start;
    pendingSeparator_ = lineStart;
    pendingStart_ = lineEnd;
  } else {
    message->end = bufferStart_ + used_;  // the end of the file (or of what could be read)
    if (message->end < message->start) message->end = message->start;
    state_ = State::kDone;
  }
  return true;
}
