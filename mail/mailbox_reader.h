// Reads one mailbox of a store (mail_store.h) message by message and hands each message
// to a visitor: its Subject, From, Date and attachments (message_reader.h), and the
// problems met reading it.
//
// A live store is expected: a Maildir message that moves while the mailbox is read (new/
// to cur/, a change of flags) is read under its new name, found by the unique part of its
// name (before ':'); one that vanishes (expunged) is counted as gone. Neither is an error:
// each is told to the visitor as a note. An mbox is read up to its size when opened, so
// mail appended meanwhile waits for the next read. Message files are opened as
// safe_files.h says (no link followed, no FIFO opened), and the mailbox's directories are
// opened from the store's directory one component at a time (Mailbox::root, relative), so
// a folder swapped for a link meanwhile does not lead out of the store. A file that
// another hard link already brought into this mailbox, or whose bytes an earlier mailbox
// took, is passed over and counted.
//
// Two kinds of failure, told apart: the mailbox itself cannot be read (an mbox that does
// not open, a Maildir's cur/ or new/ or an .eml directory that cannot be listed): the
// report's failed is set and nothing more is read; a message of a readable mailbox cannot
// be read: the visitor's Unreadable names its file and reading goes on.
//
// Contract: GMime must be initialised (GMimeSession, once per process). One call reads
// one mailbox on the calling thread and keeps no state elsewhere: mailboxes may be read
// on several threads at once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mail/mail_message.h"
#include "mail/mail_store.h"
#include "mail/part_reader.h"

class MessageVisitor {
 public:
  virtual ~MessageVisitor() = default;
  // One message, read as far as it could be (what went wrong is in message->problems;
  // the visitor may take the attachments' bytes). where: "FILE" for a message file,
  // "FILE, message at byte N" in an mbox; bytes: the message's length in the mailbox.
  // Returning false stops the reading (report.stopped).
  virtual bool Message(const std::string& where, uint64_t bytes, MailMessage* message) = 0;
  // A message file of a readable mailbox that could not be opened or read at all.
  virtual bool Unreadable(const std::string& where, const std::string& why) {
    (void)where;
    (void)why;
    return true;
  }
  // Something passed over that is no error: a message moved or gone, a link, a special
  // file, a second hard link. "PATH: what".
  virtual void Note(const std::string& line) { (void)line; }
};

struct MailboxReport {
  bool failed = false;  // the mailbox could not be read; failure says why, "PATH: why"
  std::string failure;
  bool stopped = false;     // the visitor stopped the reading
  uint64_t messages = 0;    // messages handed to Message
  uint64_t unreadable = 0;  // message files handed to Unreadable
  uint64_t moved = 0;       // read under a new name
  uint64_t gone = 0;        // vanished before they could be read
  uint64_t hardLinks = 0;   // passed over: their bytes were counted through another link
  uint64_t skipped = 0;     // links and special files passed over
  uint64_t bytesRead = 0;   // bytes of the messages read
};

MailboxReport ReadMailbox(const Mailbox& mailbox, const PartReadOptions& options,
                          MessageVisitor* visitor);

// Splitting one mailbox into pieces read on several threads. FindMboxCuts fills *cuts with
// ascending offsets: the first 0, the last the file's size, and in between the starts of
// separator lines (as MboxSplitter decides, so no cut falls inside a message), each at
// least pieceBytes after the one before. Piece i is [cuts[i], cuts[i + 1]).
// ReadMailboxRange reads the messages whose separator line starts in [begin, end) (the last
// of them runs on past end to the next separator or the file's end), exactly as
// ReadMailbox reads them: the visitors of the pieces, taken in order, see what ReadMailbox's
// visitor sees, with the same "where" texts. A read error is told by the piece that meets
// it. False (with *error) when the mailbox is no mbox or cannot be opened; an mbox another
// hard link already brought in is one piece, whose reading notes it.
//
// A Maildir or a directory of .eml files is split by its message files instead:
// FindMessageFileCuts cuts its listing (in the order ReadMailbox reads it) every pieceFiles
// files, the first cut 0 and the last the number of files; ReadMailboxRange then reads the
// files [begin, end) of the listing, taking a second hard link of a file listed before
// begin as met, and counting links and special files passed over in the piece that begins
// at 0 only. Each piece lists the mailbox again: in a mailbox changed in between, a
// message may be read by two pieces or by none (ReadMailbox reads a live mailbox whole).
bool FindMboxCuts(const Mailbox& mailbox, uint64_t pieceBytes, std::vector<uint64_t>* cuts,
                  std::string* error = nullptr);
//
// Listing a mailbox of many files takes long: FindMessageFileCuts can hand out the listing
// it took (*listing), and each piece given it reads by it instead of listing again, just as
// ReadMailbox reads by the listing it takes at its start.
struct MessageFiles;
bool FindMessageFileCuts(const Mailbox& mailbox, uint64_t pieceFiles,
                         std::vector<uint64_t>* cuts, std::string* error = nullptr,
                         std::shared_ptr<const MessageFiles>* listing = nullptr);
MailboxReport ReadMailboxRange(const Mailbox& mailbox, uint64_t begin, uint64_t end,
                               const PartReadOptions& options, MessageVisitor* visitor,
                               const MessageFiles* listing = nullptr);
