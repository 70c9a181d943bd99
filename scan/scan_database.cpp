// The attachment scan of one database: preparation, sampling draw, and the note search
// for every $FILE attachment of the matching notes.
#include "scan/scan_database.h"

#include <algorithm>

#include "common/zdx_layout.h"
#include "estimate/catalogue.h"
#include "estimate/entry_codec.h"

namespace {

constexpr char kFormula[] = "@Attachments";
constexpr uint16_t kFormulaLength = 12;
constexpr char kFileItem[] = "$FILE";
constexpr uint16_t kFileItemLength = 5;

// One attachment value (type word already checked). `value` points at the type word,
// `length` counts the whole value.
void foundAttachment(DatabaseScan& scan, const unsigned char* value, uint32_t length) {
  if (length < ZDX_ATTACHMENT_HEADER_SIZE) return;
  RtFileDescriptor descriptor{};
  const char* cursor = reinterpret_cast<const char*>(value + ZDX_TYPE_WORD_SIZE);
  RtCanonicalRead(&cursor, RT_STRUCT_FILE_DESCRIPTOR, &descriptor, 1);

  AttachmentEntry entry{};
  // The name follows the descriptor; never read past the value.
  const uint32_t available = length - static_cast<uint32_t>(ZDX_ATTACHMENT_HEADER_SIZE);
  setEntryName(&entry, cursor, std::min<uint32_t>(descriptor.nameLength, available));

  uint32_t storedSize = 0;
  RtStatus status = RtObjectSize(scan.database, descriptor.objectId, descriptor.objectType,
                                 &storedSize, nullptr, nullptr);
  if (status != 0) {
    // The attachment's object is missing or damaged: its size is unknown.
    scan.found.attachmentFailed(entry.name, scan.path, status & RT_ERROR_MASK);
    return;
  }
  scan.turn.counted(1);

  setEntrySizes(&entry, descriptor.nameLength, descriptor.fileSize, storedSize,
                descriptor.compressionType);
  if (scan.readDigests) {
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
  // The note search cannot be ended early; the notes left are passed over cheaply.
  if (scan.stopOnInterrupt && RtInterruptRequested()) return 0;
  RtHandle note = 0;
  RtStatus walk = RtNoteOpen(scan.database, match->noteId, RT_NOTE_OPEN_DEFAULT, &note);
  if (walk == 0) {
    RtBlockId item{};
    RtBlockId value{};
    uint32_t length = 0;
    if (RtItemFirst(note, kFileItem, kFileItemLength, &item, nullptr, &value, &length) == 0) {
      while (!RtBlockIsNull(item)) {
        auto* pool = static_cast<unsigned char*>(RtBlockLock(value.pool));
        if (pool != nullptr && length >= ZDX_TYPE_WORD_SIZE) {
          const unsigned char* bytes = pool + value.offset;
          if (ZdxTypeWord(bytes) == ZDX_ATTACHMENT_TYPE) foundAttachment(scan, bytes, length);
        }
        RtBlockUnlock(value.pool);
        walk =
            RtItemNext(note, item, kFileItem, kFileItemLength, &item, nullptr, &value, &length);
        if (walk != 0) break;  // RT_ERR_NO_MORE_ITEMS is the normal end
      }
    }
    RtNoteClose(note);
  }
  if (walk == RT_ERR_NOTE_DAMAGED) scan.found.noteDamaged();
  return 0;
}

bool prepareDatabase(const char* path, PreparedDatabase* prepared) {
  *prepared = PreparedDatabase{};
  if (RtFormulaCompile(kFormula, kFormulaLength, &prepared->formula, &prepared->compileError) !=
      0) {
    return false;
  }
  RtDbInfo info{};
  prepared->sizeStatus = RtDbSize(path, &info) & RT_ERROR_MASK;
  prepared->sizeKb = info.sizeKb;
  prepared->mailbox = (info.flags & RT_DB_MAILBOX) != 0;
  return true;
}

bool drawExamine(const RunSettings& settings, SamplingGenerator& sampling) {
  if (!(settings.flags & FLAG_SAMPLE)) return true;
  uint32_t draw = sampling.drawSample() % 100 + 1;
  return draw <= settings.percent;
}

RtStatus searchDatabase(DatabaseScan& scan, RtFormula formula) {
  RtStatus search =
      RtSearch(scan.database, formula, RT_SEARCH_NOTES, RT_CLASS_DOCUMENT, scanNote, &scan);
  if (search == 0 && scan.found.lost()) search = RT_ERR_NO_MEMORY;
  if (search != 0) scan.found.clear();
  return search & RT_ERROR_MASK;
}
