// DataFileReader: turns the records of one attachment data file into what a scan of the
// same databases would have told the sinks.
#include <cstring>
#include <exception>
#include <optional>
#include <string_view>

#include "datafile/analyzer.h"
#include "datafile/attachment_record.h"
#include "datafile/piece_reader.h"
#include "datafile/read_ahead.h"
#include "datafile/record_fields.h"
#include "estimate/catalogue.h"
#include "estimate/look_ahead.h"
#include "runtime/rt.h"

namespace {

bool isType(std::string_view field, const char* type) { return field == type; }

}  // namespace

// A record read ahead of its turn. An ATTMT record is parsed at once, so that the
// sinks can fetch the catalogue memory for it while the records before it are handled
// (a large catalogue is otherwise bound by cache misses); any other record is kept as
// read and handled in its turn. Parsing has no effect of its own.
struct DataFileReader::Pending {
  PieceKind kind;
  AttachmentEntry entry;  // Attachment
  uint64_t hash;          // Attachment: its catalogue hash
  size_t length;          // Other: the piece
  char text[DATA_PIECE_MAX];

  void take(const DataPiece& piece, bool matchContent) {
    kind = ParsePiece(piece.text, piece.length, matchContent, &entry);
    if (kind == PieceKind::Attachment) {
      hash = catalogueHash(entry);
    } else if (kind == PieceKind::Other) {
      memcpy(text, piece.text, piece.length);
      length = piece.length;
    }
  }

  AheadRecord record() const {
    AheadRecord r{};
    r.kind = kind;
    r.entry = &entry;
    r.hash = hash;
    r.text = text;
    r.length = length;
    return r;
  }
};

DataFileReader::DataFileReader(Sink& sink, Progress* progress, bool matchContent,
                               uint32_t threads, RunWideLookups* lookups)
    : sink_(sink),
      progress_(progress),
      matchContent_(matchContent),
      threads_(threads),
      lookups_(lookups),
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
      DatabaseFound{name, ParseRecordNumber(size), ParseRecordNumber(analysed)});
  databasePending_ = true;
}

void DataFileReader::readHeader(FieldCursor& fields) {
  // input, minimum size, percentage, the writer's flags (read and dropped)
  constexpr uint8_t kFields = 4;
  std::string_view field[kFields];
  uint8_t count = 0;
  while (count < kFields && fields.next(&field[count])) ++count;
  const uint16_t percent = count >= 3 ? static_cast<uint16_t>(ParseRecordNumber(field[2])) : 0;
  const HeaderRecord record{count, percent};
  sink_.headerRecord(record);
  const RunHeaderRule::Turn turn = headerRule_.take(record);
  if (turn.error) {
    ++recordErrors_;
    ++headerErrors_;
  }
  if (turn.tell) {
    CopyRecordText(field[0], headerInput_);
    sink_.header(RunHeader{headerInput_, ParseRecordNumber(field[1]), record.percent, 0});
  }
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

void DataFileReader::handle(const AheadRecord& record) {
  switch (record.kind) {
    case PieceKind::Attachment:
      sink_.attachment(
          AttachmentFound{*record.entry, record.hash, record.lookedUp, record.runWide});
      break;
    case PieceKind::BrokenAttachment:
      ++recordErrors_;
      break;
    case PieceKind::Other:
      readOther(record.text, record.length);
      break;
  }
  ++recordsRead_;
  if (progress_ != nullptr) progress_->recordRead();
}

bool DataFileReader::readInTurn(FILE* file) {
  PieceReader reader(file, block_.get());
  DataPiece piece;
  // Records are read ahead of the one handled: the catalogue slots of the farthest and
  // the entries of the nearer ones are on their way meanwhile.
  const LookAhead hints(lookups_);
  constexpr size_t AHEAD = LookAhead::SLOTS_AHEAD;
  constexpr size_t ENTRIES_AHEAD = LookAhead::ENTRIES_AHEAD;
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
      if (taken.kind == PieceKind::Attachment) hints.slots(taken.hash);
    }
    if (queued == 0) break;
    if (RtInterruptRequested()) {
      interrupted_ = true;
      break;
    }
    const Pending& nearer = ring[(head + ENTRIES_AHEAD) % AHEAD];
    if (queued > ENTRIES_AHEAD && nearer.kind == PieceKind::Attachment)
      hints.entries(nearer.hash);
    handle(ring[head].record());
    head = (head + 1) % AHEAD;
    --queued;
  }
  return !reader.readError();
}

bool DataFileReader::readAhead(FILE* file) {
  std::optional<ReadAhead> ahead;
  try {
    ahead.emplace(file, lookups_, threads_, matchContent_);
  } catch (const std::exception&) {
    // No memory or no threads for reading ahead: the same reading on this thread.
    return readInTurn(file);
  }
  AheadRecord record;
  while (ahead->next(&record)) {
    if (RtInterruptRequested()) {
      interrupted_ = true;
      break;
    }
    handle(record);
  }
  return interrupted_ || !ahead->readError();
}

bool DataFileReader::AnalyzeDataFile(FILE* file) {
  databasePending_ = false;
  footerSeen_ = false;
  interrupted_ = false;
  if (progress_ != nullptr) progress_->dataFile(file);
  const bool readWhole = threads_ > 1 ? readAhead(file) : readInTurn(file);
  if (progress_ != nullptr) progress_->dataFile(nullptr);

  if (databasePending_) {
    sink_.endDatabase(0);
  } else {
    // Attachments after no DBASE (or a broken one) belong to no row.
    sink_.discardDatabase();
  }
  databasePending_ = false;
  return readWhole;
}
