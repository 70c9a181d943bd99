// DataFileReader: turns the records of one attachment data file into what a scan of the
// same databases would have told the sinks.
#include <cstring>
#include <string_view>

#include "datafile/analyzer.h"
#include "datafile/piece_reader.h"
#include "datafile/record_fields.h"
#include "estimate/catalogue.h"
#include "runtime/rt.h"

namespace {

bool isType(std::string_view field, const char* type) { return field == type; }

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;  // the writer's form only: lower-case
}

// The digest of an eighth ATTMT field: 64 lower-case hexadecimal characters (the line
// end, which stays in the last field, aside). False for anything else.
bool parseDigest(std::string_view field, uint8_t* digest) {
  while (!field.empty() && (field.back() == '\n' || field.back() == '\r'))
    field.remove_suffix(1);
  if (field.size() != 64) return false;
  for (size_t i = 0; i < 32; ++i) {
    const int high = hexValue(field[2 * i]);
    const int low = hexValue(field[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    digest[i] = static_cast<uint8_t>(high << 4 | low);
  }
  return true;
}

// The fields of an ATTMT record after its type; false when one is missing. With
// matchContent, an eighth field holding a digest makes the entry match by content.
bool parseAttachment(FieldCursor& fields, AttachmentEntry* entry, bool matchContent) {
  std::string_view key, name, nameLength, fileSize, storedSize, compression;
  if (!fields.next(&key) || !fields.next(&name) || !fields.next(&nameLength) ||
      !fields.next(&fileSize) || !fields.next(&storedSize) || !fields.next(&compression)) {
    return false;
  }
  entry->key = ParseRecordNumber(key);
  CopyRecordText(name, entry->name);
  entry->nameLength = ParseRecordNumber(nameLength);
  entry->fileSize = ParseRecordNumber(fileSize);
  entry->storedSize = ParseRecordNumber(storedSize);
  entry->compressionType = static_cast<uint16_t>(ParseRecordNumber(compression));
  entry->refCount = 0;
  entry->hasDigest = false;
  std::string_view digest;
  if (matchContent && fields.next(&digest))
    entry->hasDigest = parseDigest(digest, entry->digest);
  return true;
}

}  // namespace

// A record read ahead of its turn. An ATTMT record is parsed at once, so that the
// sinks can fetch the catalogue memory for it while the records before it are handled
// (a large catalogue is otherwise bound by cache misses); any other record is kept as
// read and handled in its turn. Parsing has no effect of its own.
struct DataFileReader::Pending {
  enum Kind : uint8_t { ATTACHMENT, BROKEN_ATTACHMENT, OTHER } kind;
  AttachmentEntry entry;  // ATTACHMENT
  uint64_t hash;          // ATTACHMENT: its catalogue hash
  size_t length;          // OTHER: the piece
  char text[DATA_PIECE_MAX];

  void take(const DataPiece& piece, bool matchContent) {
    FieldCursor fields(piece.text, piece.length);
    std::string_view type;
    if (fields.next(&type) && isType(type, "ATTMT")) {
      if (parseAttachment(fields, &entry, matchContent)) {
        kind = ATTACHMENT;
        hash = catalogueHash(entry);
      } else {
        kind = BROKEN_ATTACHMENT;
      }
      return;
    }
    kind = OTHER;
    memcpy(text, piece.text, piece.length);
    length = piece.length;
  }
};

DataFileReader::DataFileReader(Sink& sink, Progress* progress, bool matchContent)
    : sink_(sink),
      progress_(progress),
      matchContent_(matchContent),
      block_(new char[PIECE_BLOCK_SIZE]) {}

void DataFileReader::readDatabase(FieldCursor& fields) {
  std::string_view path, size, analysed;
  const bool named = fields.next(&path);
  const bool complete = named && fields.next(&size) && fields.next(&analysed);
  if (!complete) {
    // The record still counts as a database considered, and the one before it ends;
    // the attachments that follow go into an unnamed database.
    sink_.unreadableDatabaseRecord();
    if (databasePending_) sink_.endDatabase(0);
    ++recordErrors_;
    return;
  }
  if (databasePending_) sink_.endDatabase(0);
  char name[TEXT_CAPACITY];
  CopyRecordText(path, name);
  sink_.beginDatabase(
      DatabaseFound{name, ParseRecordNumber(size), ParseRecordNumber(analysed) != 0});
  databasePending_ = true;
}

void DataFileReader::readHeader(FieldCursor& fields) {
  if (headerTaken_) return;
  // Each field is kept as soon as it is read; a missing later one keeps them.
  std::string_view field;
  if (!fields.next(&field)) {
    ++recordErrors_;
    return;
  }
  CopyRecordText(field, headerInput_);
  if (!fields.next(&field)) {
    ++recordErrors_;
    return;
  }
  headerMinimumSize_ = ParseRecordNumber(field);
  if (!fields.next(&field)) {
    ++recordErrors_;
    return;
  }
  sink_.header(RunHeader{headerInput_, headerMinimumSize_,
                         static_cast<uint16_t>(ParseRecordNumber(field)), 0});
  if (!fields.next(&field)) {  // the writer's flags: read and dropped
    ++recordErrors_;
    return;
  }
  headerTaken_ = true;
}

void DataFileReader::readFooter(FieldCursor& fields) {
  std::string_view count;
  if (!fields.next(&count)) {
    ++recordErrors_;
    return;
  }
  footerSeen_ = true;
  sink_.footer(ParseRecordNumber(count));
}

void DataFileReader::readOther(const char* text, size_t length) {
  FieldCursor fields(text, length);
  std::string_view type;
  if (!fields.next(&type)) {
    ++recordErrors_;
  } else if (isType(type, "DBASE")) {
    readDatabase(fields);
  } else if (isType(type, "HEADR")) {
    readHeader(fields);
  } else if (isType(type, "FOOTR")) {
    readFooter(fields);
  } else {
    ++recordErrors_;  // unknown word, an empty line, a type with more letters
  }
}

bool DataFileReader::AnalyzeDataFile(FILE* file) {
  databasePending_ = false;
  footerSeen_ = false;
  interrupted_ = false;
  PieceReader reader(file, block_.get());
  DataPiece piece;
  if (progress_ != nullptr) progress_->dataFile(file);
  // Up to two records are read ahead of the one handled: the catalogue slot of the
  // farther one and the entries of the nearer one are on their way meanwhile.
  constexpr size_t AHEAD = 3;
  Pending ring[AHEAD];
  size_t head = 0;
  size_t queued = 0;
  bool more = true;
  for (;;) {
    while (more && queued < AHEAD) {
      more = reader.next(&piece);
      if (!more) break;
      Pending& taken = ring[(head + queued++) % AHEAD];
      taken.take(piece, matchContent_);
      if (taken.kind == Pending::ATTACHMENT) sink_.prefetch(taken.hash, false);
    }
    if (queued == 0) break;
    if (RtInterruptRequested()) {
      interrupted_ = true;
      break;
    }
    const Pending& next = ring[(head + 1) % AHEAD];
    if (queued > 1 && next.kind == Pending::ATTACHMENT) sink_.prefetch(next.hash, true);
    Pending& current = ring[head];
    switch (current.kind) {
      case Pending::ATTACHMENT:
        sink_.attachment(AttachmentFound{current.entry, current.hash});
        break;
      case Pending::BROKEN_ATTACHMENT:
        ++recordErrors_;
        break;
      case Pending::OTHER:
        readOther(current.text, current.length);
        break;
    }
    ++recordsRead_;
    if (progress_ != nullptr) progress_->recordRead();
    head = (head + 1) % AHEAD;
    --queued;
  }
  if (progress_ != nullptr) progress_->dataFile(nullptr);

  if (databasePending_) {
    sink_.endDatabase(0);
  } else {
    // Attachments after no DBASE (or a broken one) belong to no row.
    sink_.discardDatabase();
  }
  databasePending_ = false;
  return !reader.readError();
}
