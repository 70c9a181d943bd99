// ReadAhead: reads a data file on several threads and hands its records back in file
// order, each as the one-thread reader would have seen it.
//
// The file is read in blocks cut just after a newline (every newline ends a piece, so
// the pieces of a block are those of the whole file); without a newline in a block, it
// is cut at a whole number of 399-byte pieces. Blocks are split into pieces and parsed
// on any thread. When the run-wide lookups can be split (RunWideLookups::split), each
// attachment's run-wide duplicate lookup is then made on the thread that holds its
// partition, block
// after block, so each partition sees its attachments in file order and decides what
// one catalogue would have decided. Any thread reads the next block when a slot is
// free (one at a time, in file order); the caller's thread takes its share of the work
// while it waits, and alone receives the records, in order.
//
// Memory: three blocks per thread (512 KB of text each, and 40 bytes per record). Should
// memory for a block's records run out, the threads stop and the rest of the file is
// read on the caller's thread alone, record by record, with the same results.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "datafile/attachment_record.h"
#include "datafile/piece_reader.h"
#include "estimate/run_wide_lookups.h"

// One record, valid until the next call of ReadAhead::next.
struct AheadRecord {
  PieceKind kind;
  const AttachmentEntry* entry;  // Attachment
  uint64_t hash;                 // Attachment: catalogueHash(*entry)
  bool lookedUp;                 // Attachment: runWide holds its run-wide lookup
  CatalogueResult runWide;
  const char* text;  // Other: the piece (up to its first NUL)
  size_t length;
};

class ReadAhead {
 public:
  // threads >= 2: the caller's thread and threads - 1 more. The lookups (null: none)
  // are asked to split `threads` ways; they are then made on any of the threads. Throws
  // (std::bad_alloc, std::system_error) when its buffers or threads cannot be had.
  ReadAhead(FILE* file, RunWideLookups* lookups, uint32_t threads, bool matchContent);
  // Stops the threads (records not yet handed out are dropped) and waits for them.
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // The next record in file order; false at the end of the file or at a read error.
  bool next(AheadRecord* record);
  // True when the reading stopped on a read error rather than at the end of the file.
  bool readError() const { return readError_; }

 private:
  struct Item;
  struct Block;
  enum class Task : uint8_t { None, Read, Parse, LookUp };

  void work();  // the other threads' loop
  Task takeTask(std::unique_lock<std::mutex>& lock, uint64_t* block, uint32_t* part);
  // Read: false when the file is read to its end; Parse: false when memory ran out.
  bool runTask(Task task, uint64_t block, uint32_t part);
  void finishTask(Task task, uint64_t block, uint32_t part, bool done);
  bool readBlock(Block& block);  // false: the file is read to its end
  bool parse(Block& block);      // false: memory ran out
  void stopThreads();
  bool nextAlone(AheadRecord* record);  // after the threads stopped
  void lookUp(Block& block, uint32_t part);
  void fillEntry(const Block& block, const Item& item, AttachmentEntry* entry) const;
  void recordOf(const char* text, size_t length, AheadRecord* record);

  FILE* file_;
  RunWideLookups* runWide_;
  const uint32_t parts_;
  const bool matchContent_;
  bool lookups_ = false;
  std::vector<std::unique_ptr<Block>> ring_;
  std::vector<char> carry_;  // bytes after the last cut, read but not yet in a block
  bool atEnd_ = false;
  bool readError_ = false;

  // Shared with the other threads, under mutex_.
  std::mutex mutex_;
  std::condition_variable changed_;
  bool stop_ = false;
  bool readAll_ = false;    // the last block has been read
  bool reading_ = false;    // a thread reads the next block (carry_ and atEnd_ are its own)
  uint64_t read_ = 0;       // blocks read
  uint64_t delivered_ = 0;  // blocks handed out whole (their slots are free)
  std::vector<uint64_t> lookUpNext_;  // per partition: the next block to look up
  std::vector<bool> partBusy_;

  // The block being handed out (the caller's thread only).
  Block* current_ = nullptr;
  size_t nextItem_ = 0;
  std::vector<uint32_t> taken_;  // per partition: lookup results handed out
  AttachmentEntry entry_{};

  std::vector<std::thread> threads_;
  // Reading on alone, once the threads have stopped: the blocks from aloneBlock_ on,
  // then the rest of the file.
  bool alone_ = false;
  uint64_t aloneBlock_ = 0;
  size_t aloneAt_ = 0;
  std::optional<PieceReader> rest_;
};
