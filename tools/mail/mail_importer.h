// zdx import's work: every mailbox below a source (mailbox_finder.h) becomes one ZDX
// database below a data directory, one document per message with Subject, From and Date
// text items and a $FILE attachment per attachment (message_reader.h). Objects are sparse
// (stored size = the encoded body in the message, plus the SHA-256 of the decoded bytes)
// unless the decoded bytes are to be stored, uncompressed.
//
// Contract: the source is only read. No database that already exists is touched: when one
// of the databases to create is there, nothing is imported. A message that cannot be read
// whole is imported as far as it can be and reported (file and byte offset); the import
// goes on with the next message. Memory does not grow with the size of an mbox or of an
// attachment (except the bytes kept with withData, at most one object at a time).
#pragma once

#include <cstdint>
#include <string>

struct ImportOptions {
  bool withData = false;
};

struct ImportCounts {
  uint64_t mailboxes = 0;       // databases written
  uint64_t messages = 0;        // messages met (documents written, or failed outright)
  uint64_t attachments = 0;     // $FILE attachments written
  uint64_t failedMessages = 0;  // messages with problems
  uint64_t bytesRead = 0;       // bytes of mail read so far
};

// Receives what happens during an import; the default does nothing.
class ImportObserver {
 public:
  virtual ~ImportObserver() = default;
  // Called after every message (cheap to call; rate-limit the drawing yourself).
  virtual void Progress(const ImportCounts& counts) { (void)counts; }
  // One line about a message or a mailbox that could not be read whole.
  virtual void Problem(const std::string& line) { (void)line; }
};

// False with *error when the import could not run or stopped: the source is no mailbox and
// holds none, a database to create exists or the data directory lies inside the source, or
// writing a database failed (that database is removed). Problems with single messages are
// not failures: they are counted in counts->failedMessages.
bool ImportMail(const std::string& source, const std::string& dataDir,
                const ImportOptions& options, ImportObserver* observer, ImportCounts* counts,
                std::string* error);
