// The attachment scan of one database: sampling draw, note search, and every $FILE
// attachment of the matching notes, told to the sinks once the search completed.
#include "scan/scan_database.h"

#include "estimate/catalogue.h"

namespace {

constexpr char kFormula[] = "@Attachments";
constexpr uint16_t kFormulaLength = 12;
constexpr char kFileItem[] = "$FILE";
constexpr uint16_t kFileItemLength = 5;
constexpr uint16_t kAttachmentType = 3;
constexpr RtStatus kDamagedNote = 263;
constexpr size_t kTypeWordSize = 2;

uint16_t readTypeWord(const unsigned char* value) {
  return static_cast<uint16_t>(value[0] | (value[1] << 8));
}

// One attachment value (type word already checked). `value` points at the type word,
// `length` counts the whole value.
void foundAttachment(DatabaseScan& scan, const unsigned char* value, uint32_t length) {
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
  RtStatus status = RtObjectSize(scan.database, descriptor.objectId, descriptor.objectType,
                                 &storedSize, nullptr, nullptr);
  if (status != 0) {
    // The attachment's object is missing or damaged: its size is unknown.
    scan.found.attachmentFailed(entry.name, scan.path, status & RT_ERROR_MASK);
    return;
  }
  scan.run.progress.attachmentCounted();

  entry.nameLength = descriptor.nameLength;
  entry.fileSize = descriptor.fileSize;
  entry.key = entry.nameLength + entry.fileSize;
  entry.storedSize = storedSize;
  entry.compressionType = descriptor.compressionType;
  entry.refCount = 0;
  if (scan.run.settings.matchContent) {
    bool known = false;
    status = RtObjectDigest(scan.database, descriptor.objectId, descriptor.compressionType,
                            entry.digest, &known);
    if (status != 0) {
      scan.found.attachmentFailed(entry.name, scan.path, status & RT_ERROR_MASK);
      return;
    }
    entry.hasDigest = known;
  }
  scan.found.attachment(AttachmentFound{entry, catalogueHash(entry)});
}

}  // namespace

RtStatus scanNote(void* context, const RtSearchMatch* match) {
  DatabaseScan& scan = *static_cast<DatabaseScan*>(context);
  RtHandle note = 0;
  RtStatus walk = RtNoteOpen(scan.database, match->noteId, RT_NOTE_OPEN_DEFAULT, &note);
  if (walk == 0) {
    RtBlockId item{};
    RtBlockId value{};
    uint32_t length = 0;
    if (RtItemFirst(note, kFileItem, kFileItemLength, &item, nullptr, &value, &length) == 0) {
      while (!RtBlockIsNull(item)) {
        auto* pool = static_cast<unsigned char*>(RtBlockLock(value.pool));
        if (pool != nullptr && length >= kTypeWordSize) {
          const unsigned char* bytes = pool + value.offset;
          if (readTypeWord(bytes) == kAttachmentType) foundAttachment(scan, bytes, length);
        }
        RtBlockUnlock(value.pool);
        walk =
            RtItemNext(note, item, kFileItem, kFileItemLength, &item, nullptr, &value, &length);
        if (walk != 0) break;  // RT_ERR_NO_MORE_ITEMS is the normal end
      }
    }
    RtNoteClose(note);
  }
  if (walk == kDamagedNote) scan.found.noteDamaged();
  return 0;
}

RtStatus scanDatabase(DatabaseScan& scan) {
  SinkList& sinks = scan.run.sinks;
  RtFormula formula = 0;
  RtStatus compileError = 0;
  if (RtFormulaCompile(kFormula, kFormulaLength, &formula, &compileError) != 0) {
    sinks.databaseFailed(scan.path, compileError & RT_ERROR_MASK);
    return compileError;
  }
  RtDbInfo info{};
  // A size that could not be read still gives the database its row, counted with errors.
  RtStatus result = RtDbSize(scan.path, &info) & RT_ERROR_MASK;

  bool examine = true;
  const RunSettings& settings = scan.run.settings;
  if (settings.flags & FLAG_SAMPLE) {
    uint32_t draw = scan.sampling.drawSample() % 100 + 1;
    examine = draw <= settings.percent;
  }
  sinks.beginDatabase(DatabaseFound{scan.path, info.sizeKb, examine});
  if (examine) {
    RtStatus search =
        RtSearch(scan.database, formula, RT_SEARCH_NOTES, RT_CLASS_DOCUMENT, scanNote, &scan);
    if (search == 0 && scan.found.lost()) search = RT_ERR_NO_MEMORY;
    if (search != 0) {
      RtMemFree(formula);
      scan.found.clear();
      sinks.abortDatabase(search & RT_ERROR_MASK);
      return search & RT_ERROR_MASK;
    }
    scan.found.tell(sinks, scan.path);
  }
  RtMemFree(formula);
  sinks.endDatabase(result);
  return result;
}
