// Reads a data file as the record reader sees it: in pieces of at most 399 characters,
// each ending after a newline, after 399 characters, or at the end of the file, exactly
// as a line read into a 400-byte buffer would. Internally the file is read in large
// blocks and line ends are found with memchr.
#pragma once

#include <cstddef>
#include <cstdio>

constexpr size_t DATA_PIECE_MAX = 399;

struct DataPiece {
  const char* text;  // valid until the next call of next()
  size_t length;     // bytes up to the first NUL of the piece (a NUL ends its text)
};

// One reader at a time: the block buffer is shared, process-wide scratch space that
// holds nothing between files.
class PieceReader {
 public:
  explicit PieceReader(FILE* file);
  // The next piece; false at the end of the file or on a read error.
  bool next(DataPiece* piece);

 private:
  FILE* file_;
  size_t start_ = 0;  // first unread byte in the block buffer
  size_t end_ = 0;    // end of the bytes read into it
  bool atEnd_ = false;
};
