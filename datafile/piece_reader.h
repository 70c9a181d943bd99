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

// The block buffer (PIECE_BLOCK_SIZE bytes) is given by the caller, so that one buffer
// serves every file of a run; it holds nothing between files.
constexpr size_t PIECE_BLOCK_SIZE = size_t{1} << 20;

class PieceReader {
 public:
  PieceReader(FILE* file, char* block);
  // Starts with `length` bytes (at most PIECE_BLOCK_SIZE) already read from the file,
  // copied into the block buffer (which may hold them already).
  PieceReader(FILE* file, char* block, const char* read, size_t length);
  // The next piece; false at the end of the file or on a read error.
  bool next(DataPiece* piece);
  // True when the reading stopped on a read error rather than at the end of the file.
  bool readError() const { return readError_; }

 private:
  FILE* file_;
  char* block_;
  size_t start_ = 0;  // first unread byte in the block buffer
  size_t end_ = 0;    // end of the bytes read into it
  bool atEnd_ = false;
  bool readError_ = false;
};
