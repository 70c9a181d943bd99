// zdx list: prints a database's documents and attachments as the estimator sees them,
// read through the runtime layer; damaged notes and unknown objects are shown as such.
#include <cstdio>
#include <string>

#include "tools/zdx/cli_args.h"
#include "tools/zdx/commands.h"
#include "tools/zdx/database_listing.h"
#include "tools/zdx/exit_codes.h"
#include "tools/zdx/mailbox_row.h"
#include "tools/zdx/text_format.h"

namespace {

const char kHelp[] =
    "usage: zdx list DB\n"
    "\n"
    "Lists the documents of DB that hold $FILE items, with each attachment's note id, file\n"
    "size, stored size, compression and name, and the database size, all read through the\n"
    "same runtime layer the estimator uses. Damaged notes and attachments whose object is\n"
    "missing are listed as such.\n";

// Columns: note id (8, right-aligned), file size (12), stored size in bytes (12), stored size in
// human form (10), compression (22, left-aligned), then the name with any problem note.
const char kRowFormat[] = "%8s  %12s  %12s  %10s  %-22s  %s\n";

// Totals over the whole listing, used only for the summary line.
struct Tally {
  uint32_t attachments = 0;
  uint64_t storedBytes = 0;
  uint32_t damagedNotes = 0;
  uint32_t missingObjects = 0;
  uint32_t damagedObjects = 0;
};

// Adds an "s" except for exactly 1: "1 document", "0 documents".
std::string Plural(uint32_t count, const char* word) {
  return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

// Every attachment counts in tally->attachments, even one whose object is missing or unreadable.
// Only attachments with sizeStatus 0 add to storedBytes and show sizes; the others show "-" in the
// human column.
void PrintAttachment(const std::string& noteText, const ListedItem& item, Tally* tally) {
  ++tally->attachments;
  std::string stored = "-";
  std::string human = "-";
  std::string problem;
  if (item.sizeStatus == 0) {
    stored = std::to_string(item.storedSize);
    human = HumanSize(item.storedSize);
    tally->storedBytes += item.storedSize;
  } else if ((item.sizeStatus & RT_ERROR_MASK) == RT_ERR_OBJECT_NOT_FOUND) {
    stored = "missing";
    ++tally->missingObjects;
    problem = "  [object " + std::to_string(item.objectId) + " missing]";
  } else {
    stored = "unreadable";
    ++tally->damagedObjects;
    problem = "  [object " + std::to_string(item.objectId) + ": " +
              StatusDescription(item.sizeStatus) + "]";
  }
  // The problem text is appended after the name, so the name column stays last.
  std::string name = PrintableName(item.name) + problem;
  std::printf(kRowFormat, noteText.c_str(), std::to_string(item.fileSize).c_str(),
              stored.c_str(), human.c_str(), CompressionName(item.compression).c_str(),
              name.c_str());
}

// A note that cannot be opened gets one line with its status and none of its items. It counts as
// damaged whatever the reason.
void PrintNote(const ListedNote& note, Tally* tally) {
  std::string id = std::to_string(note.noteId);
  if (note.openStatus != 0) {
    ++tally->damagedNotes;
    // Only RT_ERR_NOTE_DAMAGED is called "damaged note"; any other open failure is "note cannot be
    // opened".
    const char* what = (note.openStatus & RT_ERROR_MASK) == RT_ERR_NOTE_DAMAGED
                           ? "damaged note"
                           : "note cannot be opened";
    std::printf("%8s  %s (%s)\n", id.c_str(), what, StatusDescription(note.openStatus).c_str());
    return;
  }
  for (const ListedItem& item : note.items) {
    switch (item.kind) {
      case ItemKind::kAttachment:
        PrintAttachment(id, item, tally);
        break;
      case ItemKind::kOtherType:
        std::printf("%8s  $FILE item of type %u, not an attachment\n", id.c_str(),
                    item.typeWord);
        break;
      case ItemKind::kUnreadable:
        std::printf("%8s  $FILE item whose value cannot be read\n", id.c_str());
        break;
    }
  }
  // The items found before the walk stopped are printed first, then this line says the list may be
  // incomplete.
  if (note.walkStatus != 0) {
    std::printf("%8s  item walk ended early (%s)\n", id.c_str(),
                StatusDescription(note.walkStatus).c_str());
  }
}

void PrintListing(const std::string& path, const DatabaseListing& listing) {
  std::printf("Database: %s\n", path.c_str());
  MailboxRow mailbox;
  // The mailbox wording is used only when the size could be read and ReadMailboxRow succeeds for
  // this path. Otherwise the plain size line is printed, or "unknown" with the status.
  if (listing.sizeStatus == 0 && ReadMailboxRow(path, &mailbox)) {
    std::printf(
        "Database size: %u KB (the mailbox on disk; file %u KB, sparse objects %u KB)\n",
        listing.info.sizeKb, listing.info.fileKb, listing.info.sparseKb);
  } else if (listing.sizeStatus == 0) {
    std::printf("Database size: %u KB (file %u KB, sparse objects %u KB)\n",
                listing.info.sizeKb, listing.info.fileKb, listing.info.sparseKb);
  } else {
    std::printf("Database size: unknown (%s)\n", StatusDescription(listing.sizeStatus).c_str());
  }
  std::printf("\n");
  Tally tally;
  // The column header is printed only when there are notes. The summary line is printed even for
  // an empty listing.
  if (!listing.notes.empty()) {
    std::printf(kRowFormat, "Note", "File size", "Stored size", "Stored", "Compression",
                "Name");
    for (const ListedNote& note : listing.notes) PrintNote(note, &tally);
    std::printf("\n");
  }
  // The document count is every listed note, including damaged ones.
  std::string summary = Plural(static_cast<uint32_t>(listing.notes.size()), "document") + ", " +
                        Plural(tally.attachments, "attachment") + ", " +
                        std::to_string(tally.storedBytes) + " bytes stored (" +
                        HumanSize(tally.storedBytes) + ")";
  if (tally.damagedNotes) summary += "; " + Plural(tally.damagedNotes, "damaged note");
  if (tally.missingObjects) summary += "; " + Plural(tally.missingObjects, "missing object");
  if (tally.damagedObjects) {
    summary += "; " + Plural(tally.damagedObjects, "unreadable object");
  }
  std::printf("%s\n", summary.c_str());
}

}  // namespace

int RunList(const std::vector<std::string>& args) {
  ParsedArgs parsed;
  std::string error;
  if (!ParseArgs(args, ArgSpec{}, &parsed, &error)) return UsageError("list", error);
  if (parsed.help) {
    std::fputs(kHelp, stdout);
    return kExitOk;
  }
  if (parsed.positional.size() != 1) {
    return UsageError("list", "expected exactly one database path");
  }
  const std::string& path = parsed.positional[0];
  DatabaseListing listing;
  if (!ReadDatabaseListing(path, &listing, &error)) {
    PrintError("list", error);
    return kExitFailure;
  }
  PrintListing(path, listing);
  return kExitOk;
}
