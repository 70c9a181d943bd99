// Walks a ZDX database through the runtime layer for zdx list.
#include "tools/zdx/database_listing.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

// ReadItem decodes a descriptor only when an item carries this type word; any other word makes the
// item kOtherType.
constexpr uint16_t kAttachmentType = 3;
constexpr char kFileItem[] = "$FILE";
// Passed with kFileItem to the item walk, so it must stay equal to the five characters of that
// name.
constexpr uint16_t kFileItemLength = 5;
constexpr char kFormula[] = "@Attachments";

// Handed to RtSearch as its opaque context, so that OnNote can reach the open database and the
// listing it appends to.
struct SearchContext {
  RtHandle db = 0;
  DatabaseListing* listing = nullptr;
};

// The first two value bytes are a type word; for an attachment, a stored descriptor and then
// nameLength name bytes follow. The item stays kUnreadable when the block cannot be locked, when
// the value is shorter than the type word, or when an attachment's descriptor or name would run
// past valueLength.
ListedItem ReadItem(RtHandle db, RtBlockId value, uint32_t valueLength) {
  ListedItem item;
  const char* base = static_cast<const char*>(RtBlockLock(value.pool));
  if (base == nullptr || valueLength < 2) {
    if (base != nullptr) RtBlockUnlock(value.pool);
    return item;
  }
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(base + value.offset);
  // Built byte by byte, so the word is little-endian whatever the host order: bytes 0x03 0x00 give
  // 3.
  item.typeWord = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
  if (item.typeWord != kAttachmentType) item.kind = ItemKind::kOtherType;
  // The runtime promises complete attachment values in an opened note; the length is
  // checked again so that a broken promise shows as an odd item, not a wild read.
  if (item.typeWord == kAttachmentType && valueLength >= 2 + RT_STORED_DESCRIPTOR_SIZE) {
    const char* cursor = base + value.offset + 2;
    RtFileDescriptor descriptor{};
    // cursor is passed by address and is read again below as the start of the name bytes.
    RtCanonicalRead(&cursor, RT_STRUCT_FILE_DESCRIPTOR, &descriptor, 1);
    // The enclosing test keeps this subtraction from wrapping. If 2 plus the descriptor size is
    // 60, a value of 70 leaves room for a name of at most 10 bytes.
    if (valueLength - 2 - RT_STORED_DESCRIPTOR_SIZE >= descriptor.nameLength) {
      item.kind = ItemKind::kAttachment;
      item.name.assign(cursor, descriptor.nameLength);
      item.objectId = descriptor.objectId;
      item.objectType = descriptor.objectType;
      item.compression = descriptor.compressionType;
      item.fileSize = descriptor.fileSize;
    }
  }
  // The name has already been copied into item.name, so nothing after this reads the locked block.
  RtBlockUnlock(value.pool);
  // Only decoded attachments ask for a stored size; a failure is kept in sizeStatus and the item
  // is still listed.
  if (item.kind == ItemKind::kAttachment) {
    item.sizeStatus =
        RtObjectSize(db, item.objectId, item.objectType, &item.storedSize, nullptr, nullptr);
  }
  return item;
}

// A note that fails to open keeps an empty item list and records the failure in openStatus.
// Otherwise every $FILE item is collected in walk order.
void ReadNote(RtHandle db, ListedNote* note) {
  RtHandle handle = 0;
  note->openStatus = RtNoteOpen(db, note->noteId, 0x03000001, &handle);
  if (note->openStatus != 0) return;
  RtBlockId item{};
  RtBlockId value{};
  uint32_t valueLength = 0;
  RtStatus status =
      RtItemFirst(handle, kFileItem, kFileItemLength, &item, nullptr, &value, &valueLength);
  // Stops at the first non-zero status or when the walk hands back a null block.
  while (status == 0 && !RtBlockIsNull(item)) {
    note->items.push_back(ReadItem(db, value, valueLength));
    status = RtItemNext(handle, item, kFileItem, kFileItemLength, &item, nullptr, &value,
                        &valueLength);
  }
  // Running out of items is the normal end, so only other masked codes are kept. A loop that ended
  // with status 0 on a null block stores 0, which still reads as a normal end.
  if ((status & RT_ERROR_MASK) != RT_ERR_NO_MORE_ITEMS) note->walkStatus = status;
  RtNoteClose(handle);
}

// Each match becomes a ListedNote that is appended even when it could not be opened, so damaged
// notes still appear in the listing.
RtStatus OnNote(void* context, const RtSearchMatch* match) {
  auto* search = static_cast<SearchContext*>(context);
  ListedNote note;
  note.noteId = match->noteId;
  ReadNote(search->db, &note);
  search->listing->notes.push_back(std::move(note));
  return 0;
}

bool ListOpenDatabase(RtHandle db, const std::string& path, DatabaseListing* listing,
                      std::string* error) {
  RtFormula formula = 0;
  RtStatus compileError = 0;
  RtStatus status = RtFormulaCompile(kFormula, static_cast<uint16_t>(std::strlen(kFormula)),
                                     &formula, &compileError);
  if (status != 0) {
    *error = "selection formula not accepted (" +
             StatusDescription(compileError != 0 ? compileError : status) + ")";
    return false;
  }
  SearchContext context{db, listing};
  status = RtSearch(db, formula, 2, 1, OnNote, &context);
  // Freed right after the search, before the search status is checked.
  RtMemFree(formula);
  if (status != 0) {
    *error = path + ": search failed (" + StatusDescription(status) + ")";
    return false;
  }
  // A size failure does not fail the listing; it is kept in sizeStatus, and notes gathered so far
  // stay.
  listing->sizeStatus = RtDbSize(path.c_str(), &listing->info);
  return true;
}

}  // namespace

std::string StatusDescription(RtStatus status) {
  char text[256] = {};
  RtStatusText(status, text, sizeof text);
  char number[16];
  // Only the masked error bits are shown, matching the RT_ERROR_MASK comparisons made elsewhere.
  std::snprintf(number, sizeof number, "0x%x", status & RT_ERROR_MASK);
  return std::string(number) + ": " + text;
}

bool ReadDatabaseListing(const std::string& path, DatabaseListing* listing,
                         std::string* error) {
  *listing = DatabaseListing();
  std::error_code ec;
  std::string absolute = std::filesystem::absolute(path, ec).string();
  // When the path cannot be made absolute, the given text is used as it stands.
  if (ec) absolute = path;

  // RtInit takes a non-const argv, so the program name is kept in a writable local array.
  char program[] = "zdx";
  char* argv[] = {program, nullptr};
  RtStatus status = RtInit(1, argv);
  if (status != 0) {
    *error = "the database runtime did not start (" + StatusDescription(status) + ")";
    return false;
  }
  RtHandle db = 0;
  status = RtDbOpenEx(absolute.c_str(), 4, &db);
  bool ok = false;
  if (status != 0) {
    *error = path + ": " + StatusDescription(status);
  } else {
    ok = ListOpenDatabase(db, absolute, listing, error);
    RtDbClose(db);
  }
  // Reached on both the open-failure and the listing paths, so each successful RtInit is paired
  // with one RtTerm, and it comes after RtDbClose.
  RtTerm();
  return ok;
}
