// zdx import's work: every mailbox of a mail store (mail/mail_store.h) becomes one ZDX
// database below a data directory, one document per message with Subject, From and Date
// text items and a $FILE attachment per attachment (mail/mailbox_reader.h), and a mailbox
// row with the mailbox's bytes on disk. Objects are sparse (stored size = the encoded body
// in the message, plus the SHA-256 of the decoded bytes) unless the bodies are to be
// stored: then the object holds the encoded body as it sits in the message, so its stored
// size is the same either way.
//
// Contract: the source is only read; nothing is written inside it. Each database is
// written under NAME.zdx.part (which no directory search of databases takes) and renamed
// to NAME.zdx when complete, so the data directory only ever holds complete databases
// under their final names. A database that already exists is kept (a re-run imports what
// is missing); a NAME.zdx.part left by an interrupted run is replaced. A message that
// cannot be read whole is imported as far as it can be and reported (file and byte
// offset); the import goes on with the next message. A mailbox that cannot be read gets
// no database, so that a later run tries it again. Memory does not grow with the size of
// an mbox or of an attachment (except the body kept with withData, one at a time).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

struct ImportOptions {
  bool withData = false;
  // Threads reading each mailbox (piece_reader.h); 0: one per core. The databases are the
  // same for any number.
  unsigned threads = 0;
  // Set (from a signal handler) to stop: the database being written is removed.
  const std::atomic<bool>* interrupt = nullptr;
};

struct ImportCounts {
  uint64_t mailboxes = 0;       // databases written
  uint64_t kept = 0;            // databases already there, kept
  uint64_t messages = 0;        // messages met (documents written, or failed outright)
  uint64_t attachments = 0;     // $FILE attachments written
  uint64_t failedMessages = 0;  // messages with problems
  uint64_t unreadable = 0;      // files, folders and mailboxes of the source not read
  uint64_t hardLinks = 0;       // message files met again through another hard link
  uint64_t bytesRead = 0;       // bytes of mail read so far
  bool interrupted = false;     // stopped by options.interrupt
};

// Receives what happens during an import; the default does nothing.
class ImportObserver {
 public:
  virtual ~ImportObserver() = default;
  // Called after every message (cheap to call; rate-limit the drawing yourself).
  virtual void Progress(const ImportCounts& counts) { (void)counts; }
  // One line about a message, a file or a mailbox that could not be read whole.
  virtual void Problem(const std::string& line) { (void)line; }
  // One line about something passed over that is no error (a kept database, a message
  // moved or gone while read, a link, a special file).
  virtual void Note(const std::string& line) { (void)line; }
};

// False with *error when the import could not run or stopped: the source is no mailbox
// and holds none, the data directory lies inside the source, writing a database failed
// (that database is removed), or it was interrupted (counts->interrupted). Problems with
// single messages, files or mailboxes are not failures: they are counted.
bool ImportMail(const std::string& source, const std::string& dataDir,
                const ImportOptions& options, ImportObserver* observer, ImportCounts* counts,
                std::string* error);
