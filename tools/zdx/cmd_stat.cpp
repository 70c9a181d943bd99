// zdx stat: the counts and sizes of one database as the estimator sees them: size,
// documents, attachments, duplicates within the database, stored and file sizes,
// compression types and damage, read through the runtime layer.
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <tuple>

#include "estimate/catalogue.h"
#include "estimate/entry_codec.h"
#include "tools/zdx/cli_args.h"
#include "tools/zdx/commands.h"
#include "tools/zdx/database_listing.h"
#include "tools/zdx/exit_codes.h"
#include "tools/zdx/mailbox_row.h"
#include "tools/zdx/text_format.h"

namespace {

const char kHelp[] =
    "usage: zdx stat DB\n"
    "\n"
    "Shows the counts and sizes of DB as the estimator sees them: the database size (file\n"
    "and sparse objects), the documents with attachments, the attachments and how many of\n"
    "them repeat an earlier one of the database (same file name, file size and stored\n"
    "size), their file and stored sizes, the largest one, the count per compression type,\n"
    "and damaged notes or missing objects. \"zdx list\" shows the attachments one by one.\n"
    "A database imported from one mailbox (zdx import) has the mailbox's bytes on disk as\n"
    "its size; the file's own size is shown beside it.\n";

// Only attachments whose size reads with status 0 reach attachments, the byte sums, largestStored,
// perCompression and the duplicate figures. Everything else goes to the last five counters.
struct Totals {
  uint32_t attachments = 0;
  uint32_t duplicates = 0;
  uint64_t fileBytes = 0;
  uint64_t storedBytes = 0;
  uint64_t duplicateBytes = 0;
  uint64_t largestStored = 0;
  // A std::map, so the compression line lists codes in ascending order.
  std::map<uint16_t, uint32_t> perCompression;
  uint32_t otherItems = 0;
  uint32_t unreadableItems = 0;
  uint32_t damagedNotes = 0;
  uint32_t missingObjects = 0;
  uint32_t unreadableObjects = 0;
};

// The entry the estimator's scan makes of an attachment (entry_codec.h).
AttachmentEntry EstimatorEntry(const ListedItem& item) {
  // Zero-initialized, so fields the two setters do not touch hold no leftover bytes when the entry
  // is hashed and compared.
  AttachmentEntry entry{};
  setEntryName(&entry, item.name.data(), item.name.size());
  setEntrySizes(&entry, static_cast<uint32_t>(item.name.size()), item.fileSize, item.storedSize,
                item.compression);
  return entry;
}

// A damaged note skips all of its items. For the others the item kind is checked before the size
// status, so an item of another type is never counted as a missing object.
Totals Count(const DatabaseListing& listing) {
  Totals totals;
  // Duplicates as the estimator counts them: the same catalogue identity.
  AttachmentCatalogue seen;
  for (const ListedNote& note : listing.notes) {
    if (note.openStatus != 0) {
      ++totals.damagedNotes;
      continue;
    }
    for (const ListedItem& item : note.items) {
      if (item.kind == ItemKind::kOtherType) {
        ++totals.otherItems;
        continue;
      }
      if (item.kind == ItemKind::kUnreadable) {
        ++totals.unreadableItems;
        continue;
      }
      if (item.sizeStatus != 0) {
        // Left out of every figure, as the estimator leaves it out.
        if ((item.sizeStatus & RT_ERROR_MASK) == RT_ERR_OBJECT_NOT_FOUND) {
          ++totals.missingObjects;
        } else {
          ++totals.unreadableObjects;
        }
        continue;
      }
      ++totals.attachments;
      ++totals.perCompression[item.compression];
      totals.fileBytes += item.fileSize;
      totals.storedBytes += item.storedSize;
      totals.largestStored = std::max<uint64_t>(totals.largestStored, item.storedSize);
      const AttachmentEntry entry = EstimatorEntry(item);
      // The first copy is inserted and only later copies with the same identity count. For example
      // three equal 10 KB attachments give duplicates 2 and duplicateBytes 20 KB.
      if (catalogueInsert(seen, entry, catalogueHash(entry)) == CatalogueResult::Duplicate) {
        ++totals.duplicates;
        totals.duplicateBytes += item.storedSize;
      }
    }
  }
  return totals;
}

// The human-readable size followed by the exact byte count in parentheses.
std::string Sized(uint64_t bytes) {
  return HumanSize(bytes) + " (" + std::to_string(bytes) + " bytes)";
}

// The label is padded to 22 columns, so all values line up.
void Line(const char* label, const std::string& value) {
  std::printf("%-22s%s\n", label, value.c_str());
}

void PrintStat(const std::string& path, const DatabaseListing& listing) {
  Totals totals = Count(listing);
  Line("Database:", path);
  if (listing.sizeStatus == 0) {
    const RtDbInfo& info = listing.info;
    MailboxRow mailbox;
    // Widened to 64 bits before multiplying by 1024, so the byte count cannot wrap.
    std::string parts = "file " + HumanSize(uint64_t{info.fileKb} * 1024) +
                        ", sparse objects " + HumanSize(uint64_t{info.sparseKb} * 1024);
    if (ReadMailboxRow(path, &mailbox)) {
      Line("Size:",
           HumanSize(uint64_t{info.sizeKb} * 1024) + " (the mailbox on disk; " + parts + ")");
      Line("Mailbox:", PrintableName(mailbox.path) + ", " + Sized(mailbox.bytes));
    } else {
      Line("Size:", HumanSize(uint64_t{info.sizeKb} * 1024) + " (" + parts + ")");
    }
  } else {
    Line("Size:", "unknown (" + StatusDescription(listing.sizeStatus) + ")");
  }
  // The count includes damaged notes, which add no attachments.
  Line("Documents:", std::to_string(listing.notes.size()) + " with $FILE items");
  Line("Attachments:", std::to_string(totals.attachments));
  Line("Duplicates:",
       std::to_string(totals.duplicates) + ", " + HumanSize(totals.duplicateBytes) + " stored");
  Line("File size:", Sized(totals.fileBytes));
  Line("Stored size:", Sized(totals.storedBytes));
  Line("Largest stored:", Sized(totals.largestStored));
  std::string compression;
  for (const auto& [code, count] : totals.perCompression) {
    if (!compression.empty()) compression += ", ";
    compression += CompressionName(code) + " " + std::to_string(count);
  }
  Line("Compression:", compression.empty() ? "-" : compression);

  std::string problems;
  // Skips zero counts and joins the rest with commas. When nothing is left, "nothing" is printed.
  auto add = [&problems](uint32_t count, const char* what) {
    if (count == 0) return;
    if (!problems.empty()) problems += ", ";
    problems += std::to_string(count) + " " + what;
  };
  add(totals.damagedNotes, "damaged note(s)");
  add(totals.missingObjects, "attachment(s) with a missing object");
  add(totals.unreadableObjects, "attachment(s) with an unreadable object");
  add(totals.unreadableItems, "unreadable $FILE item(s)");
  add(totals.otherItems, "$FILE item(s) of another type");
  Line("Not counted:", problems.empty() ? "nothing" : problems);
}

}  // namespace

int RunStat(const std::vector<std::string>& args) {
  ParsedArgs parsed;
  std::string error;
  if (!ParseArgs(args, ArgSpec{}, &parsed, &error)) return UsageError("stat", error);
  if (parsed.help) {
    std::fputs(kHelp, stdout);
    return kExitOk;
  }
  if (parsed.positional.size() != 1) {
    return UsageError("stat", "expected exactly one database path");
  }
  const std::string& path = parsed.positional[0];
  DatabaseListing listing;
  if (!ReadDatabaseListing(path, &listing, &error)) {
    PrintError("stat", error);
    return kExitFailure;
  }
  PrintStat(path, listing);
  return kExitOk;
}
