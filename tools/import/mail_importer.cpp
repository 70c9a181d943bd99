// The mail import loop (see mail_importer.h): mailboxes to databases, messages to notes.
#include "tools/import/mail_importer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "mail/mail_store.h"
#include "mail/mailbox_reader.h"
#include "mail/message_reader.h"
#include "tools/import/piece_reader.h"
#include "tools/zdxwriter.h"

namespace fs = std::filesystem;

namespace {

constexpr uint16_t kDocumentClass = 1;
constexpr uint16_t kTextType = 1;
// Subtracted from the writer's LargestValue to give the largest body kept with a message. A
// largest value of 1,048,576 bytes keeps bodies up to 1,047,552 bytes; a largest value of 1024 or
// less gives 0.
constexpr uint64_t kRowRoom = 1024;  // the rest of an object's row besides its bytes
constexpr char kPartSuffix[] = ".part";

// The value is the two-byte type, low byte first (type 1 gives the bytes 1 and 0), followed by the
// bytes of the text.
std::string TypedText(const std::string& text) {
  std::string value;
  value.push_back(static_cast<char>(kTextType & 0xff));
  value.push_back(static_cast<char>(kTextType >> 8));
  return value + text;
}

// With no interrupt flag, the import is never interrupted.
bool Interrupted(const ImportOptions& options) {
  return options.interrupt != nullptr && options.interrupt->load();
}

// Writes the messages of one mailbox into its database as the reader hands them over.
class MailboxWriter : public MessageVisitor {
 public:
  MailboxWriter(ZdxWriter* writer, const ImportOptions& options, ImportObserver* observer,
                ImportCounts* counts)
      : writer_(writer), options_(options), observer_(observer), counts_(counts) {}

  // Write runs before Report because it can append problems of its own, such as an oversized
  // attachment, which then go out on the same line. Returning false makes the reader stop, so a
  // failed write is the last one, and writeFailed_ still holds it when ImportMailbox checks.
  bool Message(const std::string& where, uint64_t bytes, MailMessage* message) override {
    ++counts_->messages;
    counts_->bytesRead += bytes;
    writeFailed_ = !Write(message);
    if (!message->problems.empty()) Report(where, message->problems);
    observer_->Progress(*counts_);
    return !writeFailed_ && !Interrupted(options_);
  }

  // An unreadable message counts as a message met and, through Report, as a failed one. It stops
  // the reader only on interrupt.
  bool Unreadable(const std::string& where, const std::string& why) override {
    ++counts_->messages;
    Report(where, {why});
    observer_->Progress(*counts_);
    return !Interrupted(options_);
  }

  void Note(const std::string& line) override { observer_->Note(line); }

  bool writeFailed() const { return writeFailed_; }

 private:
  // Adds one failed message however many problems there are, and joins them into one line as
  // "where: first; second".
  void Report(const std::string& where, const std::vector<std::string>& problems) {
    ++counts_->failedMessages;
    std::string line = where + ": ";
    for (size_t i = 0; i < problems.size(); ++i) line += (i ? "; " : "") + problems[i];
    observer_->Problem(line);
  }

  // Returns false as soon as any writer call fails, leaving the note partly written; ImportMailbox
  // then removes the whole database.
  bool Write(MailMessage* message) {
    uint32_t noteId = 0;
    if (!writer_->AddNote(kDocumentClass, &noteId)) return false;
    const std::pair<const char*, const std::string*> texts[] = {
        {"Subject", &message->subject}, {"From", &message->from}, {"Date", &message->date}};
    for (const auto& [name, text] : texts) {
      if (!text->empty() && !writer_->AddRawItem(noteId, name, TypedText(*text))) return false;
    }
    for (MailAttachment& a : message->attachments) {
      // Sizes too large for the 32-bit fields are skipped with a problem. The note and the
      // message's other attachments are still written.
      if (a.fileSize > UINT32_MAX || a.storedSize > UINT32_MAX) {
        message->problems.push_back((a.name.empty() ? std::string("an attachment") : a.name) +
                                    ": larger than an attachment can record (4 GB - 1 byte)");
        continue;
      }
      uint32_t objectId = 0;
      // The kept body is the encoded one, storedSize bytes: the same stored size as a
      // sparse object of the same attachment.
      const void* data = a.hasData && a.data.size() == a.storedSize ? a.data.data() : nullptr;
      // The digest and the attachment item both refer to the object id, so the object has to be
      // added first.
      if (!writer_->AddObject(0, static_cast<uint32_t>(a.storedSize), data, &objectId) ||
          !writer_->AddDigest(objectId, a.digest) ||
          !writer_->AddAttachmentItem(noteId, a.name, objectId,
                                      static_cast<uint32_t>(a.fileSize), ZDX_COMPRESSION_NONE,
                                      message->time)) {
        return false;
      }
      ++counts_->attachments;
      // Releases the body as soon as it is written, so at most one kept body is held at a time.
      a.data.clear();
      a.data.shrink_to_fit();
    }
    return true;
  }

  ZdxWriter* writer_;
  const ImportOptions& options_;
  ImportObserver* observer_;
  ImportCounts* counts_;
  bool writeFailed_ = false;
};

// Removes a database under construction and what SQLite may have left beside it.
void RemovePartial(const std::string& part) {
  ::unlink(part.c_str());
  ::unlink((part + "-journal").c_str());
}

// Uses lstat, so a symlink counts as existing even when its target does not.
bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// kSkipped lets ImportMail go on with the next mailbox; kStop makes it return false with *error
// set.
enum class Outcome { kDone, kSkipped, kStop };

Outcome ImportMailbox(const Mailbox& mailbox, const fs::path& database,
                      const ImportOptions& options, ImportObserver* observer,
                      ImportCounts* counts, std::string* error) {
  // A database that is already there is kept whole, so a re-run imports only the mailboxes still
  // missing.
  if (Exists(database.string())) {
    ++counts->kept;
    observer->Note(database.string() + ": already imported, kept");
    return Outcome::kSkipped;
  }
  std::error_code ec;
  fs::create_directories(database.parent_path(), ec);
  if (ec) {
    *error = database.parent_path().string() + ": cannot be created (" + ec.message() + ")";
    return Outcome::kStop;
  }
  std::string part = database.string() + kPartSuffix;
  if (Exists(part)) {
    observer->Note(part + ": left by an interrupted import, replaced");
    RemovePartial(part);
  }
  // Everything is written into the .part file; the final name appears only at the rename below.
  std::unique_ptr<ZdxWriter> writer = ZdxWriter::Create(part, error);
  if (!writer) return Outcome::kStop;

  PartReadOptions partOptions;
  partOptions.keepData = options.withData;
  uint64_t limit = writer->LargestValue();
  partOptions.dataLimit = limit > kRowRoom ? limit - kRowRoom : 0;
  MailboxWriter out(writer.get(), options, observer, counts);
  // hardware_concurrency may return 0. ReadMailboxOnThreads then treats it as it treats 1 and
  // reads the mailbox on this thread.
  unsigned threads =
      options.threads != 0 ? options.threads : std::thread::hardware_concurrency();
  MailboxReport report = ReadMailboxOnThreads(mailbox, partOptions, threads, &out);

  // Destroys the writer before unlinking, so the database is closed first. Callers read
  // writer->error() before calling this, since writer is null afterwards.
  auto discard = [&] {
    writer.reset();
    RemovePartial(part);
  };
  if (out.writeFailed()) {
    *error = database.string() + ": " + writer->error() + "; the database was removed";
    discard();
    return Outcome::kStop;
  }
  // Checked after the write failure, so a write error is reported as such even when an interrupt
  // also came.
  if (report.stopped || Interrupted(options)) {
    counts->interrupted = true;
    *error = "the database being written, " + database.string() + ", was removed";
    discard();
    return Outcome::kStop;
  }
  // A mailbox that could not be read gets no database and is counted as unreadable, so a later run
  // tries it again.
  if (report.failed) {
    ++counts->unreadable;
    observer->Problem(report.failure + "; the mailbox was not imported");
    discard();
    return Outcome::kSkipped;
  }
  // The mailbox row is added only after all its messages. A failed Close removes the database like
  // any other write failure.
  if (!writer->AddMailbox(mailbox.name, mailbox.bytes) || !writer->Close()) {
    *error = database.string() + ": " + writer->error() + "; the database was removed";
    discard();
    return Outcome::kStop;
  }
  // The writer is closed before the rename, so the file under the final name is complete.
  writer.reset();
  // The database was absent at the check above, so the rename moves the finished file to its final
  // name in one step.
  if (::rename(part.c_str(), database.c_str()) != 0) {
    *error = database.string() + ": " + std::strerror(errno) + "; the database was removed";
    RemovePartial(part);
    return Outcome::kStop;
  }
  ++counts->mailboxes;
  return Outcome::kDone;
}

// Whether inner is dir itself or lies below it (both made absolute and resolved).
bool IsInside(const std::string& inner, const std::string& dir) {
  std::error_code ec;
  fs::path a = fs::weakly_canonical(fs::absolute(inner, ec), ec);
  fs::path b = fs::weakly_canonical(fs::absolute(dir, ec), ec);
  // Checks whether all of b's path components are a prefix of a's. With dir /src and inner
  // /src/out, all of b matches and the result is true. With /srcx the last component differs from
  // src, so the result is false.
  auto [stop, _] = std::mismatch(b.begin(), b.end(), a.begin(), a.end());
  return stop == b.end();
}

}  // namespace

// The counts start from zero. A null observer is replaced by the base class, whose calls do
// nothing.
bool ImportMail(const std::string& source, const std::string& dataDir,
                const ImportOptions& options, ImportObserver* observer, ImportCounts* counts,
                std::string* error) {
  *counts = ImportCounts();
  ImportObserver silent;
  if (observer == nullptr) observer = &silent;
  MailStore store;
  if (!FindMailStore(source, &store, error)) return false;
  std::error_code ec;
  // Checked only for a directory source; a single mbox file has nothing inside it to write into.
  if (fs::is_directory(source, ec) && IsInside(dataDir, source)) {
    *error = dataDir + ": lies inside the source " + source +
             "; the source is only read, choose a data directory outside it";
    return false;
  }
  for (const std::string& p : store.problems) observer->Problem(p);
  for (const std::string& n : store.notes) observer->Note(n);
  // What could not be read may have held mail: the import's status says so.
  counts->unreadable += store.problems.size();
  // Held for the whole loop, around every message that is read.
  GMimeSession gmime;
  for (const Mailbox& m : store.mailboxes) {
    // Checked between mailboxes only; within a mailbox, the reader and ImportMailbox check it.
    if (Interrupted(options)) {
      counts->interrupted = true;
      *error = "no database was being written";
      return false;
    }
    fs::path database = fs::path(dataDir) / m.database();
    // Only kStop ends the import; a skipped mailbox leaves *error untouched.
    if (ImportMailbox(m, database, options, observer, counts, error) == Outcome::kStop) {
      return false;
    }
  }
  // Taken from the store's listing and reported once, at the end.
  counts->hardLinks = store.hardLinks;
  if (counts->hardLinks > 0) {
    observer->Note(std::to_string(counts->hardLinks) +
                   " message file(s) linked into the source more than once: read once");
  }
  return true;
}
