// The attachment scan of one database: sampling draw, note search, counting of every
// $FILE attachment into the run-wide and per-database records, listing and table row.
#include "scan/scan_database.h"

#include <cstring>

#include "datafile/writer.h"
#include "estimate/catalogue.h"
#include "estimate/records.h"
#include "output/progress.h"
#include "output/report_output.h"
#include "output/run_files.h"
#include "report/database_table.h"
#include "report/listing.h"
#include "scan/sampling.h"
#include "scan/text_copy.h"

namespace {

constexpr char kFormula[] = "@Attachments";
constexpr uint16_t kFormulaLength = 12;
constexpr char kFileItem[] = "$FILE";
constexpr uint16_t kFileItemLength = 5;
constexpr uint16_t kAttachmentType = 3;
constexpr uint32_t kNoteOpenFlags = 0x03000001;
constexpr RtStatus kDamagedNote = 263;
constexpr size_t kTypeWordSize = 2;

uint16_t readTypeWord(const unsigned char* value) {
  return static_cast<uint16_t>(value[0] | (value[1] << 8));
}

// Counts one attachment value (type word already checked). `value` points at the
// type word, `length` counts the whole value.
void countAttachment(RunOptions& options, const unsigned char* value, uint32_t length) {
  if (length < kTypeWordSize + RT_STORED_DESCRIPTOR_SIZE) return;
  RtFileDescriptor descriptor{};
  const char* cursor = reinterpret_cast<const char*>(value + kTypeWordSize);
  RtCanonicalRead(&cursor, RT_STRUCT_FILE_DESCRIPTOR, &descriptor, 1);

  AttachmentEntry entry{};
  // The name follows the descriptor; never read past the value, and keep at most
  // 255 bytes (names are compared and written in that form everywhere).
  uint32_t available =
      length - kTypeWordSize - static_cast<uint32_t>(RT_STORED_DESCRIPTOR_SIZE);
  uint32_t copy = descriptor.nameLength;
  if (copy > available) copy = available;
  if (copy > NAME_CAPACITY - 1) copy = NAME_CAPACITY - 1;
  uint32_t n = 0;
  while (n < copy && cursor[n] != '\0') {
    entry.name[n] = cursor[n];
    ++n;
  }
  entry.name[n] = '\0';

  uint32_t storedSize = 0;
  RtStatus status = RtObjectSize(options.databaseHandle, descriptor.objectId,
                                 descriptor.objectType, &storedSize, nullptr, nullptr);
  if (status != 0) {
    // The attachment's object is missing or damaged: its size is unknown, so it is
    // left out of every figure and reported, and counted among the errors.
    ReportPrintf("Error reading attachment %s in database %s: 0x%x\n", entry.name,
                 options.databasePath, status & RT_ERROR_MASK);
    ++gRunTotals.errorCount;
    return;
  }
  ProgressAttachmentCounted();

  entry.nameLength = descriptor.nameLength;
  entry.fileSize = descriptor.fileSize;
  entry.key = entry.nameLength + entry.fileSize;
  entry.storedSize = storedSize;
  entry.compressionType = descriptor.compressionType;
  entry.refCount = 0;

  if (gRunFiles.dataFile != nullptr) {
    // With a data file every attachment counts as a first occurrence of the run;
    // duplicates are found later, when the file is analysed.
    countRuleA(gRunTotals.all, entry);
    if (entry.storedSize >= gRunTotals.minObjectSize) {
      countFirstOccurrence(gRunTotals.all, entry.storedSize);
      countBucket(entry.storedSize, true);
      WriteAttachmentRecord(entry);
    }
    return;
  }
  catalogueInsert(gRunTotals.all, entry, true);
  catalogueInsert(gDatabase, entry, false);
}

}  // namespace

RtStatus scanNote(void* context, const RtSearchMatch* match) {
  RunOptions& options = *static_cast<RunOptions*>(context);
  RtHandle note = 0;
  RtStatus walk = RtNoteOpen(options.databaseHandle, match->noteId, kNoteOpenFlags, &note);
  if (walk == 0) {
    RtBlockId item{};
    RtBlockId value{};
    uint32_t length = 0;
    if (RtItemFirst(note, kFileItem, kFileItemLength, &item, nullptr, &value, &length) == 0) {
      while (!RtBlockIsNull(item)) {
        auto* pool = static_cast<unsigned char*>(RtBlockLock(value.pool));
        if (pool != nullptr && length >= kTypeWordSize) {
          const unsigned char* bytes = pool + value.offset;
          if (readTypeWord(bytes) == kAttachmentType) countAttachment(options, bytes, length);
        }
        RtBlockUnlock(value.pool);
        walk =
            RtItemNext(note, item, kFileItem, kFileItemLength, &item, nullptr, &value, &length);
        if (walk != 0) break;  // RT_ERR_NO_MORE_ITEMS is the normal end
      }
    }
    RtNoteClose(note);
  }
  if (walk == kDamagedNote) ++gRunTotals.errorCount;
  return 0;
}

RtStatus scanDatabase(RunOptions& options) {
  resetEstimate(gDatabase);
  RtStatus result = 0;
  RtFormula formula = 0;
  RtStatus compileError = 0;
  if (RtFormulaCompile(kFormula, kFormulaLength, &formula, &compileError) != 0) {
    result = compileError;
  } else {
    copyText(gDatabase.name, sizeof gDatabase.name, options.databasePath);
    RtDbInfo info{};
    result = RtDbSize(options.databasePath, &info);
    uint32_t sizeKb = info.sizeKb;
    gDatabase.sizeKb = sizeKb;
    gRunTotals.totalDatabaseKb += sizeKb;
    if (gRunFiles.outputFile != nullptr) {
      ProgressClear();
      ConsolePrintf("Processing %s\n", options.databasePath);
    }

    bool examine = true;
    if (options.flags & FLAG_SAMPLE) {
      ++gRunTotals.consideredDatabases;
      uint32_t draw = drawSample() % 100 + 1;
      if (draw > options.percent) {
        examine = false;
        gRunTotals.skippedKb += sizeKb;
        ++gRunTotals.skippedDatabases;
        if (gRunFiles.dataFile != nullptr) WriteDatabaseRecord(options.databasePath, sizeKb, 0);
      }
    }
    if (examine) {
      gDatabase.analysed = 1;
      ++gRunTotals.analysedDatabases;
      gRunTotals.all.sizeKb += sizeKb;
      if (gRunFiles.dataFile != nullptr) WriteDatabaseRecord(options.databasePath, sizeKb, 1);
      RtStatus search = RtSearch(options.databaseHandle, formula, 2, 1, scanNote, &options);
      if (search != 0) {
        ReportPrintf("Error: unable to search database.\n");
        RtMemFree(formula);
        catalogueRelease(gDatabase);
        return search & RT_ERROR_MASK;
      }
      result = 0;
    }
    catalogueWalk(gDatabase, listingMode(options), listAttachment);
    PrintDatabaseRow(gDatabase, options.flags);
    catalogueRelease(gDatabase);
  }
  if (formula != 0) RtMemFree(formula);
  RtDbClose(options.databaseHandle);
  options.databaseHandle = 0;
  return result;
}
