// The mail import loop (see mail_importer.h): mailboxes to databases, messages to notes.
#include "tools/mail/mail_importer.h"

#include <fcntl.h>
#include <gmime/gmime.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "tools/mail/mailbox_finder.h"
#include "tools/mail/mbox_splitter.h"
#include "tools/mail/message_reader.h"
#include "tools/mail/message_stream.h"
#include "tools/zdxwriter.h"

namespace fs = std::filesystem;

namespace {

constexpr uint16_t kDocumentClass = 1;
constexpr uint16_t kTextType = 1;
constexpr uint64_t kRowRoom = 1024;  // the rest of an object's row besides its bytes

// Deleter for StreamPtr: drops the reference GMime handed out rather than deleting the stream.
struct StreamUnref {
  void operator()(GMimeStream* s) const { g_object_unref(s); }
};
using StreamPtr = std::unique_ptr<GMimeStream, StreamUnref>;

std::string TypedText(const std::string& text) {
  std::string value;
  value.push_back(static_cast<char>(kTextType & 0xff));
  value.push_back(static_cast<char>(kTextType >> 8));
  return value + text;
}

// Each Message call reads one message and writes its note. The body-keeping options are fixed at
// construction from the writer's largest value.
class MailboxWriter {
 public:
  MailboxWriter(ZdxWriter* writer, const ImportOptions& options, ImportObserver* observer,
                ImportCounts* counts)
      : writer_(writer), options_(options), observer_(observer), counts_(counts) {
    partOptions_.keepData = options.withData;
    uint64_t limit = writer->LargestValue();
    // A largest value of 1,048,576 gives 1,047,552 bytes; 1024 or less gives 0.
    partOptions_.dataLimit = limit > kRowRoom ? limit - kRowRoom : 0;
  }

  // Reads one message from stream and writes its note. where: "FILE" or "FILE, byte N".
  // False only when the database could not be written.
  bool Message(GMimeStream* file, uint64_t start, uint64_t end, const std::string& where) {
    uint64_t size = end - start;
    std::vector<std::string> cutProblems;
    StreamPtr stream(OpenMessageStream(file, start, end, &cutProblems));
    MailMessage message;
    bool read = ReadMessage(stream.get(), partOptions_, &message);
    // Problems from cutting the stream come first on the line, before the reader's own.
    message.problems.insert(message.problems.begin(), cutProblems.begin(), cutProblems.end());
    ++counts_->messages;
    counts_->bytesRead += size;
    // A message that could not be read produces no note but is no write failure; only a failed
    // Write makes ok false. Its problems are still reported below.
    bool ok = !read || Write(&message);
    if (!message.problems.empty()) Report(where, message.problems);
    observer_->Progress(*counts_);
    return ok;
  }

  // Counts a message without reading it: one problem line, and size bytes added to bytesRead (both
  // callers pass 0).
  void Failed(const std::string& where, const std::string& problem, uint64_t size) {
    ++counts_->messages;
    counts_->bytesRead += size;
    Report(where, {problem});
    observer_->Progress(*counts_);
  }

 private:
  void Report(const std::string& where, const std::vector<std::string>& problems) {
    ++counts_->failedMessages;
    std::string line = where + ": ";
    for (size_t i = 0; i < problems.size(); ++i) line += (i ? "; " : "") + problems[i];
    observer_->Problem(line);
  }

  bool Write(MailMessage* message) {
    uint32_t noteId = 0;
    if (!writer_->AddNote(kDocumentClass, &noteId)) return false;
    const std::pair<const char*, const std::string*> texts[] = {
        {"Subject", &message->subject}, {"From", &message->from}, {"Date", &message->date}};
    for (const auto& [name, text] : texts) {
      if (!text->empty() && !writer_->AddRawItem(noteId, name, TypedText(*text))) return false;
    }
    for (MailAttachment& a : message->attachments) {
      // With a kept body, the stored size is the body's length, so the object size matches the
      // bytes handed to AddObject. Otherwise it is the size the reader measured.
      uint64_t stored = a.hasData ? a.data.size() : a.storedSize;
      if (a.fileSize > UINT32_MAX || stored > UINT32_MAX) {
        message->problems.push_back((a.name.empty() ? std::string("an attachment") : a.name) +
                                    ": larger than an attachment can record (4 GB - 1 byte)");
        continue;
      }
      uint32_t objectId = 0;
      const void* data = a.hasData ? a.data.data() : nullptr;
      // The object comes before the digest and the item, which both refer to its id.
      if (!writer_->AddObject(0, static_cast<uint32_t>(stored), data, &objectId) ||
          !writer_->AddDigest(objectId, a.digest) ||
          !writer_->AddAttachmentItem(noteId, a.name, objectId,
                                      static_cast<uint32_t>(a.fileSize), ZDX_COMPRESSION_NONE,
                                      message->time)) {
        return false;
      }
      ++counts_->attachments;
      // Frees each body as soon as it is written, so only one is held at a time.
      a.data.clear();
      a.data.shrink_to_fit();
    }
    return true;
  }

  ZdxWriter* writer_;
  const ImportOptions& options_;
  ImportObserver* observer_;
  ImportCounts* counts_;
  PartReadOptions partOptions_;
};

// The mailbox is opened twice: fd feeds the splitter that finds message boundaries, and the GMime
// stream is what each message is read from.
bool ImportMbox(const Mailbox& mailbox, MailboxWriter* out, std::string* error) {
  int fd = ::open(mailbox.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = mailbox.path + ": " + std::strerror(errno);
    return false;
  }
  GError* gerror = nullptr;
  StreamPtr file(g_mime_stream_fs_open(mailbox.path.c_str(), O_RDONLY, 0, &gerror));
  if (!file) {
    *error = mailbox.path + ": " + (gerror ? gerror->message : "cannot be opened");
    g_clear_error(&gerror);
    ::close(fd);
    return false;
  }
  MboxSplitter splitter(fd);
  MboxMessage m;
  bool ok = true;
  // Stops at the first message whose note could not be written.
  while (ok && splitter.Next(&m)) {
    // Names the message by the byte offset of its separator line.
    std::string where = mailbox.path + ", message at byte " + std::to_string(m.separator);
    ok = out->Message(file.get(), m.start, m.end, where);
  }
  ::close(fd);
  // A splitting error counts as one failed message with no bytes. The messages before it stay
  // imported, and the mailbox is not failed.
  if (ok && !splitter.error().empty()) {
    out->Failed(mailbox.path, splitter.error() + "; the rest of the file was not read", 0);
  }
  if (!ok) *error = "writing failed";
  return ok;
}

// Problems found while listing the files are reported but not counted.
bool ImportFiles(const Mailbox& mailbox, MailboxWriter* out, ImportObserver* observer,
                 std::string* error) {
  std::vector<std::string> problems;
  std::vector<std::string> files = MailboxMessageFiles(mailbox, &problems);
  for (const std::string& p : problems) observer->Problem(p);
  for (const std::string& path : files) {
    GError* gerror = nullptr;
    StreamPtr file(g_mime_stream_fs_open(path.c_str(), O_RDONLY, 0, &gerror));
    // A file that cannot be opened counts as a failed message, and the loop goes on.
    if (!file) {
      out->Failed(path, gerror ? gerror->message : "cannot be opened", 0);
      g_clear_error(&gerror);
      continue;
    }
    // A negative length means GMime could not tell it; the message is then read as the range 0 to
    // 0.
    gint64 size = g_mime_stream_length(file.get());
    if (!out->Message(file.get(), 0, size > 0 ? static_cast<uint64_t>(size) : 0, path)) {
      *error = "writing failed";
      return false;
    }
  }
  return true;
}

// Writes directly under the database's final name, which ImportMail has checked does not exist. On
// failure the file is unlinked.
bool ImportMailbox(const Mailbox& mailbox, const fs::path& database,
                   const ImportOptions& options, ImportObserver* observer, ImportCounts* counts,
                   std::string* error) {
  std::error_code ec;
  fs::create_directories(database.parent_path(), ec);
  if (ec) {
    *error = database.parent_path().string() + ": cannot be created (" + ec.message() + ")";
    return false;
  }
  std::unique_ptr<ZdxWriter> writer = ZdxWriter::Create(database.string(), error);
  if (!writer) return false;
  MailboxWriter out(writer.get(), options, observer, counts);
  std::string why;
  bool ok = mailbox.kind == MailboxKind::kMbox ? ImportMbox(mailbox, &out, &why)
                                               : ImportFiles(mailbox, &out, observer, &why);
  // Close runs only after a successful read, so an earlier failure is not hidden by a failed
  // Close.
  if (ok && !writer->Close()) ok = false;
  if (!ok) {
    *error = database.string() + ": " + (writer->error().empty() ? why : writer->error()) +
             "; the database was removed";
    // The writer is reset before the unlink, so the database is closed first.
    writer.reset();
    ::unlink(database.c_str());
    return false;
  }
  ++counts->mailboxes;
  return true;
}

// Whether inner is dir itself or lies below it (both made absolute and resolved).
bool IsInside(const std::string& inner, const std::string& dir) {
  std::error_code ec;
  fs::path a = fs::weakly_canonical(fs::absolute(inner, ec), ec);
  fs::path b = fs::weakly_canonical(fs::absolute(dir, ec), ec);
  // Checks whether b's path components are a prefix of a's. With dir /src and inner /src/out the
  // result is true; with /srcx the last component differs, so the result is false.
  auto [stop, _] = std::mismatch(b.begin(), b.end(), a.begin(), a.end());
  return stop == b.end();
}

}  // namespace

bool ImportMail(const std::string& source, const std::string& dataDir,
                const ImportOptions& options, ImportObserver* observer, ImportCounts* counts,
                std::string* error) {
  *counts = ImportCounts();
  ImportObserver silent;
  if (observer == nullptr) observer = &silent;
  MailboxTree tree;
  // If no mailboxes are found, the import ends before anything is checked or written.
  if (!FindMailboxes(source, &tree, error)) return false;
  std::error_code ec;
  if (fs::is_directory(source, ec) && IsInside(dataDir, source)) {
    *error = dataDir + ": lies inside the source " + source +
             "; the source is only read, choose a data directory outside it";
    return false;
  }
  for (const std::string& p : tree.problems) observer->Problem(p);
  // A file that could not be read may have held mail: counted with the failed messages,
  // so the import's status says something is missing.
  counts->failedMessages += tree.unreadableFiles;
  // Every target is checked before any database is written, so one existing database ends the
  // import with nothing written. databases lines up with tree.mailboxes by index.
  std::vector<fs::path> databases;
  for (const Mailbox& m : tree.mailboxes) {
    fs::path database = fs::path(dataDir) / m.database;
    struct stat st;
    // Uses lstat, so a symlink counts as existing even when its target does not.
    if (::lstat(database.c_str(), &st) == 0) {
      *error = database.string() + ": already exists; nothing was imported (remove it, or " +
               "import into another data directory)";
      return false;
    }
    databases.push_back(database);
  }
  // Held while all mailboxes are read.
  GMimeSession gmime;
  for (size_t i = 0; i < tree.mailboxes.size(); ++i) {
    // The first failing mailbox ends the import; databases written before it stay.
    if (!ImportMailbox(tree.mailboxes[i], databases[i], options, observer, counts, error)) {
      return false;
    }
  }
  return true;
}
