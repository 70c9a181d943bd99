// Parsing of an attachment record and the classification of a piece.
#include "datafile/attachment_record.h"

#include "datafile/record_fields.h"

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
  if (field.size() != 2 * DIGEST_BYTES) return false;
  for (size_t i = 0; i < DIGEST_BYTES; ++i) {
    const int high = hexValue(field[2 * i]);
    const int low = hexValue(field[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    digest[i] = static_cast<uint8_t>(high << 4 | low);
  }
  return true;
}

}  // namespace

PieceKind ParsePiece(const char* text, size_t length, bool matchContent, AttachmentEntry* entry,
                     std::string_view* name) {
  // The type, six fields, and with matchContent an eighth holding a digest; a field
  // missing makes the record one with errors.
  std::string_view fields[8];
  const size_t count = SplitRecordFields(text, length, fields, matchContent ? 8 : 7);
  if (count == 0 || !isType(fields[0], "ATTMT")) return PieceKind::Other;
  if (count < 7) return PieceKind::BrokenAttachment;
  if (name != nullptr) *name = fields[2];
  entry->key = ParseRecordNumber(fields[1]);
  CopyRecordText(fields[2], entry->name);
  entry->nameLength = ParseRecordNumber(fields[3]);
  entry->fileSize = ParseRecordNumber(fields[4]);
  entry->storedSize = ParseRecordNumber(fields[5]);
  entry->compressionType = static_cast<uint16_t>(ParseRecordNumber(fields[6]));
  entry->refCount = 0;
  entry->hasDigest = count == 8 && parseDigest(fields[7], entry->digest);
  return PieceKind::Attachment;
}
