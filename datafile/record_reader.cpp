// AnalyzeDataFile: turns the records of one attachment data file back into table rows,
// the run totals, the run-wide catalogue and the size buckets, as a scan would have.
#include <cstring>
#include <string_view>

#include "datafile/analyzer.h"
#include "datafile/piece_reader.h"
#include "datafile/record_fields.h"
#include "estimate/catalogue.h"
#include "estimate/records.h"
#include "output/progress.h"
#include "report/database_table.h"
#include "report/listing.h"

uint32_t analyzerErrorCount = 0;

namespace {

// Only the first well-formed HEADR of the whole run is used, even over many files.
bool gHeaderTaken = false;
// gDatabase holds a database whose row has not been printed yet.
bool gDatabasePending = false;

bool isType(std::string_view field, const char* type) { return field == type; }

void completeDatabase(const RunOptions& options) {
  // The listing prints only in verbose runs; without -v the walk would visit every
  // entry for nothing.
  catalogueWalk(gDatabase, listingMode(options), listAttachment);
  PrintDatabaseRow(gDatabase, options.flags);
  catalogueRelease(gDatabase);
  resetEstimate(gDatabase);
}

// The fields of an ATTMT record after its type; false when one is missing.
bool parseAttachment(FieldCursor& fields, AttachmentEntry* entry) {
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
  return true;
}

void countAttachment(const AttachmentEntry& entry, uint64_t hash) {
  // Run-wide first: duplicates across every database and file, and the buckets.
  catalogueInsertHashed(gRunTotals.all, entry, hash, true);
  catalogueInsertHashed(gDatabase, entry, hash, false);
}

void readDatabase(FieldCursor& fields, RunOptions& options) {
  ++gRunTotals.consideredDatabases;
  if (gDatabasePending) completeDatabase(options);

  std::string_view path, size, analysed;
  if (!fields.next(&path)) {
    ++analyzerErrorCount;
    return;
  }
  CopyRecordText(path, options.currentName);
  if (!fields.next(&size) || !fields.next(&analysed)) {
    // The record's attachments still follow; they go into an unnamed database.
    ++analyzerErrorCount;
    return;
  }
  uint32_t sizeKb = ParseRecordNumber(size);
  uint32_t analysedFlag = ParseRecordNumber(analysed);
  memcpy(gDatabase.name, options.currentName, NAME_CAPACITY);
  gDatabase.name[NAME_CAPACITY - 1] = '\0';
  gDatabase.sizeKb = sizeKb;
  gDatabase.analysed = analysedFlag;
  gRunTotals.totalDatabaseKb += sizeKb;
  if (analysedFlag != 0) {
    gRunTotals.all.sizeKb += sizeKb;
    ++gRunTotals.analysedDatabases;
  } else {
    ++gRunTotals.skippedDatabases;
    gRunTotals.skippedKb += sizeKb;
  }
  gDatabasePending = true;
}

void readHeader(FieldCursor& fields, RunOptions& options) {
  if (gHeaderTaken) return;
  // Each field is stored as soon as it is read; a missing later one keeps them.
  std::string_view field;
  if (!fields.next(&field)) {
    ++analyzerErrorCount;
    return;
  }
  CopyRecordText(field, options.currentName);
  if (!fields.next(&field)) {
    ++analyzerErrorCount;
    return;
  }
  options.minimumSize = ParseRecordNumber(field);
  if (!fields.next(&field)) {
    ++analyzerErrorCount;
    return;
  }
  options.percent = static_cast<uint16_t>(ParseRecordNumber(field));
  if (!fields.next(&field)) {  // the writer's flags: read and dropped
    ++analyzerErrorCount;
    return;
  }
  gHeaderTaken = true;
}

void readFooter(FieldCursor& fields) {
  std::string_view count;
  if (!fields.next(&count)) {
    ++analyzerErrorCount;
    return;
  }
  gRunTotals.errorCount += ParseRecordNumber(count);
}

// A record read ahead of its turn. An ATTMT record is parsed at once, so that the
// run-wide catalogue's memory for it can be fetched while the records before it are
// counted (a large catalogue is otherwise bound by cache misses); any other record is
// kept as read and handled in its turn. Parsing has no effect of its own.
struct PendingRecord {
  enum Kind : uint8_t { ATTACHMENT, BROKEN_ATTACHMENT, OTHER } kind;
  AttachmentEntry entry;  // ATTACHMENT
  uint64_t hash;          // ATTACHMENT: its catalogue hash
  size_t length;          // OTHER: the piece
  char text[DATA_PIECE_MAX];
};

void takeRecord(const DataPiece& piece, PendingRecord* pending) {
  FieldCursor fields(piece.text, piece.length);
  std::string_view type;
  if (fields.next(&type) && isType(type, "ATTMT")) {
    if (parseAttachment(fields, &pending->entry)) {
      pending->kind = PendingRecord::ATTACHMENT;
      pending->hash = catalogueHash(pending->entry);
    } else {
      pending->kind = PendingRecord::BROKEN_ATTACHMENT;
    }
    return;
  }
  pending->kind = PendingRecord::OTHER;
  memcpy(pending->text, piece.text, piece.length);
  pending->length = piece.length;
}

void readOtherRecord(const char* text, size_t length, RunOptions& options) {
  FieldCursor fields(text, length);
  std::string_view type;
  if (!fields.next(&type)) {
    ++analyzerErrorCount;
  } else if (isType(type, "DBASE")) {
    readDatabase(fields, options);
  } else if (isType(type, "HEADR")) {
    readHeader(fields, options);
  } else if (isType(type, "FOOTR")) {
    readFooter(fields);
  } else {
    ++analyzerErrorCount;  // unknown word, an empty line, a type with more letters
  }
}

}  // namespace

int AnalyzeDataFile(RunOptions& options, FILE* file) {
  gDatabasePending = false;
  PieceReader reader(file);
  DataPiece piece;
  ProgressDataFile(file);
  // Up to two records are read ahead of the one counted: the catalogue slot of the
  // farther one and the entries of the nearer one are on their way meanwhile.
  constexpr size_t AHEAD = 3;
  PendingRecord ring[AHEAD];
  size_t head = 0;
  size_t queued = 0;
  bool more = true;
  for (;;) {
    while (more && queued < AHEAD) {
      more = reader.next(&piece);
      if (!more) break;
      PendingRecord& taken = ring[(head + queued++) % AHEAD];
      takeRecord(piece, &taken);
      if (taken.kind == PendingRecord::ATTACHMENT) {
        cataloguePrefetch(gRunTotals.all, taken.hash, false);
      }
    }
    if (queued == 0) break;
    const PendingRecord& next = ring[(head + 1) % AHEAD];
    if (queued > 1 && next.kind == PendingRecord::ATTACHMENT) {
      cataloguePrefetch(gRunTotals.all, next.hash, true);
    }
    PendingRecord& current = ring[head];
    switch (current.kind) {
      case PendingRecord::ATTACHMENT:
        countAttachment(current.entry, current.hash);
        break;
      case PendingRecord::BROKEN_ATTACHMENT:
        ++analyzerErrorCount;
        break;
      case PendingRecord::OTHER:
        readOtherRecord(current.text, current.length, options);
        break;
    }
    ProgressRecordRead();
    head = (head + 1) % AHEAD;
    --queued;
  }
  ProgressDataFile(nullptr);

  if (gDatabasePending) {
    completeDatabase(options);
  } else {
    // Attachments after no DBASE (or a broken one) belong to no row.
    catalogueRelease(gDatabase);
    resetEstimate(gDatabase);
  }
  gDatabasePending = false;
  return 0;
}

void resetAnalyzerState() {
  analyzerErrorCount = 0;
  gHeaderTaken = false;
  gDatabasePending = false;
}
