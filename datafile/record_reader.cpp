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
  if (options.flags & FLAG_VERBOSE) catalogueWalk(gDatabase, 3, listAttachment);
  PrintDatabaseRow(gDatabase, options.flags);
  catalogueRelease(gDatabase);
  resetEstimate(gDatabase);
}

void readAttachment(FieldCursor& fields) {
  std::string_view key, name, nameLength, fileSize, storedSize, compression;
  if (!fields.next(&key) || !fields.next(&name) || !fields.next(&nameLength) ||
      !fields.next(&fileSize) || !fields.next(&storedSize) || !fields.next(&compression)) {
    ++analyzerErrorCount;
    return;
  }
  AttachmentEntry entry;
  entry.key = ParseRecordNumber(key);
  CopyRecordText(name, entry.name);
  entry.nameLength = ParseRecordNumber(nameLength);
  entry.fileSize = ParseRecordNumber(fileSize);
  entry.storedSize = ParseRecordNumber(storedSize);
  entry.compressionType = static_cast<uint16_t>(ParseRecordNumber(compression));
  entry.refCount = 0;
  // Run-wide first: duplicates across every database and file, and the buckets.
  catalogueInsert(gRunTotals.all, entry, true);
  catalogueInsert(gDatabase, entry, false);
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

void readRecord(const DataPiece& piece, RunOptions& options) {
  FieldCursor fields(piece.text, piece.length);
  std::string_view type;
  if (!fields.next(&type)) {
    ++analyzerErrorCount;
  } else if (isType(type, "ATTMT")) {
    readAttachment(fields);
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
  while (reader.next(&piece)) {
    readRecord(piece, options);
    ProgressRecordRead();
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
