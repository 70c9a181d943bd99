// ReadAhead: the blocks of a data file cut, parsed and looked up on several threads,
// handed back in order on the caller's thread.
#include "datafile/read_ahead.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "common/limits.h"
#include "datafile/piece_reader.h"
#include "estimate/catalogue.h"
#include "estimate/entry_codec.h"
#include "estimate/look_ahead.h"

namespace {

// Blocks of 512 KB: a few thousand records each, so the threads hand work to each other
// a few hundred times a second, and the blocks in flight take little memory.
constexpr size_t BLOCK_BYTES = size_t{512} << 10;
static_assert(BLOCK_BYTES >= DATA_PIECE_MAX && BLOCK_BYTES <= PIECE_BLOCK_SIZE);

// The piece of a block that starts at *at (which it moves past it), as the piece reader
// cuts it: up to a newline or 399 bytes. Its text ends at its first NUL, if any.
std::string_view nextPiece(const char* text, size_t length, size_t* at) {
  const char* begin = text + *at;
  const size_t window = std::min(length - *at, DATA_PIECE_MAX);
  const void* newline = memchr(begin, '\n', window);
  const size_t piece =
      newline ? static_cast<size_t>(static_cast<const char*>(newline) - begin) + 1 : window;
  *at += piece;
  const void* nul = memchr(begin, '\0', piece);
  return std::string_view(
      begin, nul ? static_cast<size_t>(static_cast<const char*>(nul) - begin) : piece);
}

}  // namespace

// A record of a block, kept small: an attachment's text fields stay in the block and
// are copied into an entry only when one is needed.
struct ReadAhead::Item {
  uint64_t hash;
  PackedEntry fields;  // Attachment: its fields (its name and digest stay apart)
  uint32_t at;         // Attachment: where its name starts; otherwise the piece
  uint16_t length;     // Other: the piece's bytes
  PieceKind kind;
};

struct ReadAhead::Block {
  enum class State : uint8_t { Free, Read, Parsing, Parsed, Failed };
  State state = State::Free;
  uint32_t partsDone = 0;  // partitions whose lookups are made
  // The first block's buffer is as large as a piece reader's, so that it can serve as
  // one when the reading goes on alone.
  explicit Block(size_t capacity) : text(new char[capacity]) {}
  std::unique_ptr<char[]> text;
  size_t length = 0;
  std::vector<Item> items;
  std::vector<std::array<uint8_t, DIGEST_BYTES>> digests;  // by item, when by content
  std::vector<std::vector<uint32_t>> byPart;               // the attachments of each partition
  // Their lookups' results, apart from the records: threads looking up different
  // partitions of one block then never write to the same cache line.
  std::vector<std::vector<CatalogueResult>> results;
};

ReadAhead::ReadAhead(FILE* file, RunWideLookups* lookups, uint32_t threads, bool matchContent)
    : file_(file), runWide_(lookups), parts_(threads), matchContent_(matchContent) {
  lookups_ = runWide_ != nullptr && runWide_->split(parts_);
  const size_t slots = 3 * static_cast<size_t>(threads) + 3;
  for (size_t i = 0; i < slots; ++i) {
    ring_.push_back(std::make_unique<Block>(i == 0 ? PIECE_BLOCK_SIZE : BLOCK_BYTES));
    ring_.back()->byPart.resize(lookups_ ? parts_ : 0);
    ring_.back()->results.resize(lookups_ ? parts_ : 0);
  }
  lookUpNext_.assign(parts_, 0);
  taken_.assign(parts_, 0);
  partBusy_.assign(parts_, false);
  carry_.reserve(BLOCK_BYTES);
  try {
    for (uint32_t t = 1; t < threads; ++t) threads_.emplace_back([this] { work(); });
  } catch (...) {
    stopThreads();
    throw;
  }
}

ReadAhead::~ReadAhead() { stopThreads(); }

void ReadAhead::stopThreads() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
}

bool ReadAhead::readBlock(Block& block) {
  size_t length = carry_.size();
  memcpy(block.text.get(), carry_.data(), length);
  carry_.clear();
  while (!atEnd_ && length < BLOCK_BYTES) {
    const size_t got = fread(block.text.get() + length, 1, BLOCK_BYTES - length, file_);
    length += got;
    if (got == 0) {
      atEnd_ = true;
      readError_ = ferror(file_) != 0;
    }
  }
  size_t cut = length;
  if (!atEnd_) {
    // Every newline ends a piece; without one, pieces of 399 bytes follow each other.
    const void* newline = memrchr(block.text.get(), '\n', length);
    cut = newline != nullptr
              ? static_cast<size_t>(static_cast<const char*>(newline) - block.text.get()) + 1
              : length / DATA_PIECE_MAX * DATA_PIECE_MAX;
    carry_.assign(block.text.get() + cut, block.text.get() + length);
  }
  block.length = cut;
  block.items.clear();
  block.digests.clear();
  for (std::vector<uint32_t>& part : block.byPart) part.clear();
  for (std::vector<CatalogueResult>& part : block.results) part.clear();
  block.partsDone = 0;
  return !(atEnd_ && carry_.empty());
}

bool ReadAhead::parse(Block& block) try {
  AttachmentEntry entry;
  const char* text = block.text.get();
  for (size_t at = 0; at < block.length;) {
    const std::string_view piece = nextPiece(text, block.length, &at);
    const char* begin = piece.data();
    const size_t length = piece.size();

    Item item{};
    std::string_view name;
    item.kind = ParsePiece(begin, length, matchContent_, &entry, &name);
    if (item.kind == PieceKind::Attachment) {
      item.hash = catalogueHash(entry);
      item.fields =
          packEntryFields(entry, static_cast<uint32_t>(std::min(name.size(), TEXT_MAX)));
      item.at = static_cast<uint32_t>(name.data() - text);
      if (lookups_)
        block.byPart[cataloguePartition(item.hash, parts_)].push_back(
            static_cast<uint32_t>(block.items.size()));
    } else {
      item.at = static_cast<uint32_t>(begin - text);
      item.length = static_cast<uint16_t>(length);
    }
    if (matchContent_) {
      block.digests.emplace_back();
      if (item.kind == PieceKind::Attachment && entry.hasDigest)
        memcpy(block.digests.back().data(), entry.digest, DIGEST_BYTES);
    }
    block.items.push_back(item);
  }
  for (uint32_t p = 0; p < block.results.size(); ++p)
    block.results[p].resize(block.byPart[p].size());
  return true;
} catch (const std::bad_alloc&) {
  return false;
}

void ReadAhead::fillEntry(const Block& block, const Item& item, AttachmentEntry* entry) const {
  unpackEntryFields(item.fields, entry);
  copyNameBytes(entry->name, block.text.get() + item.at, item.fields.nameBytes);
  entry->name[item.fields.nameBytes] = '\0';
  if (entry->hasDigest) {
    const size_t index = static_cast<size_t>(&item - block.items.data());
    memcpy(entry->digest, block.digests[index].data(), DIGEST_BYTES);
  }
}

void ReadAhead::lookUp(Block& block, uint32_t part) {
  const std::vector<uint32_t>& indexes = block.byPart[part];
  std::vector<CatalogueResult>& results = block.results[part];  // sized by the parsing
  const size_t count = indexes.size();
  auto hashAt = [&](size_t i, uint64_t* hash) {
    *hash = block.items[indexes[i]].hash;
    return true;
  };
  const LookAhead hints(runWide_);
  hints.start(count, hashAt);
  AttachmentEntry entry;
  for (size_t i = 0; i < count; ++i) {
    hints.before(i, count, hashAt);
    const Item& item = block.items[indexes[i]];
    fillEntry(block, item, &entry);
    results[i] = runWide_->lookUp(entry, item.hash);
  }
}

ReadAhead::Task ReadAhead::takeTask(std::unique_lock<std::mutex>&, uint64_t* block,
                                    uint32_t* part) {
  // Lookups first: they are what the delivery waits for; then reading, which the parsing
  // waits for (one thread reads at a time, the blocks in file order).
  if (lookups_) {
    for (uint32_t p = 0; p < parts_; ++p) {
      const uint64_t b = lookUpNext_[p];
      if (partBusy_[p] || b >= read_ || ring_[b % ring_.size()]->state != Block::State::Parsed)
        continue;
      partBusy_[p] = true;
      *block = b;
      *part = p;
      return Task::LookUp;
    }
  }
  if (!reading_ && !readAll_ && read_ - delivered_ < ring_.size()) {
    reading_ = true;
    *block = read_;
    return Task::Read;
  }
  for (uint64_t b = delivered_; b < read_; ++b) {
    Block& candidate = *ring_[b % ring_.size()];
    if (candidate.state != Block::State::Read) continue;
    candidate.state = Block::State::Parsing;
    *block = b;
    return Task::Parse;
  }
  return Task::None;
}

bool ReadAhead::runTask(Task task, uint64_t block, uint32_t part) {
  Block& b = *ring_[block % ring_.size()];
  if (task == Task::Read) return readBlock(b);
  if (task == Task::Parse) return parse(b);
  lookUp(b, part);
  return true;
}

void ReadAhead::finishTask(Task task, uint64_t block, uint32_t part, bool done) {
  Block& b = *ring_[block % ring_.size()];
  if (task == Task::Read) {
    b.state = Block::State::Read;
    ++read_;
    readAll_ = !done;
    reading_ = false;
  } else if (task == Task::Parse) {
    b.state = done ? Block::State::Parsed : Block::State::Failed;
  } else {
    ++b.partsDone;
    ++lookUpNext_[part];
    partBusy_[part] = false;
  }
  changed_.notify_all();
}

void ReadAhead::work() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stop_) {
    uint64_t block = 0;
    uint32_t part = 0;
    const Task task = takeTask(lock, &block, &part);
    if (task == Task::None) {
      changed_.wait(lock);
      continue;
    }
    lock.unlock();
    const bool done = runTask(task, block, part);
    lock.lock();
    finishTask(task, block, part, done);
  }
}

void ReadAhead::recordOf(const char* text, size_t length, AheadRecord* record) {
  record->kind = ParsePiece(text, length, matchContent_, &entry_);
  record->text = text;
  record->length = length;
  record->entry = &entry_;
  record->lookedUp = false;
  if (record->kind == PieceKind::Attachment) {
    record->hash = catalogueHash(entry_);
    // The other threads have stopped: the lookups are this thread's alone now.
    record->lookedUp = lookups_;
    if (lookups_) record->runWide = runWide_->lookUp(entry_, record->hash);
  }
}

bool ReadAhead::nextAlone(AheadRecord* record) {
  while (aloneBlock_ < read_) {
    const Block& block = *ring_[aloneBlock_ % ring_.size()];
    if (aloneAt_ < block.length) {
      const std::string_view piece = nextPiece(block.text.get(), block.length, &aloneAt_);
      recordOf(piece.data(), piece.size(), record);
      return true;
    }
    ++aloneBlock_;
    aloneAt_ = 0;
  }
  if (!rest_) {
    // The blocks are done with: the first one's buffer serves the rest of the file.
    rest_.emplace(atEnd_ ? nullptr : file_, ring_[0]->text.get(), carry_.data(), carry_.size());
    carry_.clear();
  }
  DataPiece piece;
  if (!rest_->next(&piece)) {
    readError_ = readError_ || rest_->readError();
    return false;
  }
  recordOf(piece.text, piece.length, record);
  return true;
}

bool ReadAhead::next(AheadRecord* record) {
  if (alone_) return nextAlone(record);
  for (;;) {
    if (current_ != nullptr && nextItem_ < current_->items.size()) {
      const Item& item = current_->items[nextItem_++];
      record->kind = item.kind;
      if (item.kind == PieceKind::Attachment) {
        fillEntry(*current_, item, &entry_);
        record->entry = &entry_;
        record->hash = item.hash;
        record->lookedUp = lookups_;
        if (lookups_) {
          const uint32_t part = cataloguePartition(item.hash, parts_);
          record->runWide = current_->results[part][taken_[part]++];
        }
      } else {
        record->text = current_->text.get() + item.at;
        record->length = item.length;
      }
      return true;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    if (current_ != nullptr) {
      current_->state = Block::State::Free;
      current_ = nullptr;
      ++delivered_;
      changed_.notify_all();
    }
    for (;;) {
      if (delivered_ < read_) {
        Block& front = *ring_[delivered_ % ring_.size()];
        if (front.state == Block::State::Failed) {
          // Memory for its records ran out: no lookup has been made for it or after it,
          // so this thread can read on from it alone.
          lock.unlock();
          stopThreads();
          alone_ = true;
          aloneBlock_ = delivered_;
          aloneAt_ = 0;
          return nextAlone(record);
        }
        if (front.state == Block::State::Parsed && (!lookups_ || front.partsDone == parts_)) {
          current_ = &front;
          nextItem_ = 0;
          std::fill(taken_.begin(), taken_.end(), 0);
          break;
        }
      } else if (readAll_) {
        return false;
      }
      uint64_t block = 0;
      uint32_t part = 0;
      const Task task = takeTask(lock, &block, &part);
      if (task != Task::None) {
        lock.unlock();
        const bool done = runTask(task, block, part);
        lock.lock();
        finishTask(task, block, part, done);
        continue;
      }
      changed_.wait(lock);
    }
  }
}
