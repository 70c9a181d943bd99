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
bool parseAttachment(FieldCursor& fields, AttachmentEntry* entry, bool matchContent,
                     std::string_view* nameField) {
  std::string_view key, name, nameLength, fileSize, storedSize, compression;
  if (!fields.next(&key) || !fields.next(&name) || !fields.next(&nameLength) ||
      !fields.next(&fileSize) || !fields.next(&storedSize) || !fields.next(&compression)) {
    return false;
  }
  if (nameField != nullptr) *nameField = name;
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

PieceKind ParsePiece(const char* text, size_t length, bool matchContent, AttachmentEntry* entry,
                     std::string_view* name) {
  FieldCursor fields(text, length);
  std::string_view type;
  if (!fields.next(&type) || !isType(type, "ATTMT")) return PieceKind::Other;
  return parseAttachment(fields, entry, matchContent, name) ? PieceKind::Attachment
                                                            : PieceKind::BrokenAttachment;
}
