// PieceReader: block reading with the piece boundaries of a 400-byte line buffer.
#include "datafile/piece_reader.h"

#include <cstring>

PieceReader::PieceReader(FILE* file, char* block) : file_(file), block_(block) {}

PieceReader::PieceReader(FILE* file, char* block, const char* read, size_t length)
    : file_(file), block_(block), end_(length) {
  memmove(block_, read, length);
}

bool PieceReader::next(DataPiece* piece) {
  for (;;) {
    size_t available = end_ - start_;
    const char* begin = block_ + start_;
    size_t window = available < DATA_PIECE_MAX ? available : DATA_PIECE_MAX;
    size_t length = 0;
    // A newline within the first 399 bytes ends the piece after it. Without one, a full 399 bytes
    // make a piece. Only at the end of the file does a shorter remainder.
    if (const void* newline = memchr(begin, '\n', window)) {
      length = static_cast<size_t>(static_cast<const char*>(newline) - begin) + 1;
    } else if (available >= DATA_PIECE_MAX) {
      length = DATA_PIECE_MAX;
    } else if (atEnd_) {
      if (available == 0) return false;
      length = available;
    }
    if (length != 0) {
      start_ += length;
      const void* nul = memchr(begin, '\0', length);
      piece->text = begin;
      // The piece's length stops at a NUL, but start_ moves past the whole piece. For "ab\0cd\n",
      // length is 2 and start_ moves 6.
      piece->length = nul ? static_cast<size_t>(static_cast<const char*>(nul) - begin) : length;
      return true;
    }
    // Fewer than 399 bytes left and no newline among them: keep them and read on.
    memmove(block_, begin, available);
    start_ = 0;
    end_ = available;
    // With no file, got is 0, so bytes given to the constructor are the whole input.
    size_t got = file_ ? fread(block_ + end_, 1, PIECE_BLOCK_SIZE - end_, file_) : 0;
    end_ += got;
    // After this, the next pass hands out what is left or returns false.
    if (got == 0) {
      atEnd_ = true;
      readError_ = file_ != nullptr && ferror(file_) != 0;
    }
  }
}
