// Reading one mailbox, message by message (see mailbox_reader.h).
#include "mail/mailbox_reader.h"

#include <gmime/gmime.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "mail/mbox_splitter.h"
#include "mail/message_reader.h"
#include "mail/message_stream.h"

// The message files of a Maildir or .eml directory, in the order they are read.
struct MessageFiles {
  struct File {
    std::string name;  // sorts the messages of cur/ and new/ together
    std::string path;
    size_t dir = 0;      // index into the reader's open directories: the one holding it
    uint64_t inode = 0;  // as listed
  };
  std::vector<File> files;
};

namespace {

// A Maildir message keeps the part of its name before ':' when it moves or its flags
// change; after the last relisting, a message that is still missing is counted as gone.
constexpr int kMaxRelistings = 8;

struct StreamUnref {
  void operator()(GMimeStream* s) const { g_object_unref(s); }
};
using StreamPtr = std::unique_ptr<GMimeStream, StreamUnref>;

std::string UniquePart(const std::string& name) { return name.substr(0, name.find(':')); }

void ReadWindow(GMimeStream* file, uint64_t start, uint64_t end, const PartReadOptions& options,
                MessageBuffer* buffer, MessageParser* parser, MailMessage* message) {
  std::vector<std::string> cutProblems;
  StreamPtr stream(OpenMessage(file, start, end, buffer, &cutProblems));
  parser->Read(stream.get(), options, message);
  stream.reset();
  message->problems.insert(message->problems.begin(), cutProblems.begin(), cutProblems.end());
}

uint64_t DeviceOf(int fd) {
  struct stat st;
  return ::fstat(fd, &st) == 0 ? static_cast<uint64_t>(st.st_dev) : 0;
}

FileId IdOf(const struct stat& st) {
  return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

// Opens an mbox below its store, link by link; -1 with *why ("PATH: why") when it cannot.
int OpenMbox(const Mailbox& mailbox, struct stat* st, std::string* why) {
  size_t slash = mailbox.relative.find_last_of('/');
  std::string parent = slash == std::string::npos ? "" : mailbox.relative.substr(0, slash);
  std::string file =
      slash == std::string::npos ? mailbox.relative : mailbox.relative.substr(slash + 1);
  int err = 0;
  std::string reason;
  int dirfd = OpenBeneath(mailbox.root, parent, &reason);
  if (dirfd < 0) {
    *why = mailbox.path + ": " + reason;
    return -1;
  }
  int fd = OpenRegularFileAt(dirfd, file, st, &err, &reason);
  ::close(dirfd);
  if (fd < 0) *why = mailbox.path + ": " + reason;
  return fd;
}

class Reader {
 public:
  Reader(const Mailbox& mailbox, const PartReadOptions& options, MessageVisitor* visitor)
      : mailbox_(mailbox), options_(options), visitor_(visitor) {}
  ~Reader() {
    for (const OpenDir& d : dirs_) ::close(d.fd);
  }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  MailboxReport ReadRange(uint64_t begin, uint64_t end, const MessageFiles* listing) {
    if (mailbox_.kind == MailboxKind::kMbox) {
      ReadMboxRange(begin, end);
    } else {
      ReadFiles(begin, end, listing);
    }
    return report_;
  }

  // The message files (see List); false when the mailbox fails.
  bool ListAll(MessageFiles* listing) { return List(&listing->files); }

  MailboxReport Read() {
    if (mailbox_.kind == MailboxKind::kMbox) {
      ReadMbox();
    } else {
      ReadFiles();
    }
    return report_;
  }

 private:
  struct OpenDir {
    int fd;
    std::string path;
    uint64_t device = 0;
  };

  using Candidate = MessageFiles::File;

  bool CountedElsewhere(const FileId& id) const {
    return std::binary_search(mailbox_.countedElsewhere.begin(),
                              mailbox_.countedElsewhere.end(), id);
  }

  void Fail(const std::string& line) {
    report_.failed = true;
    report_.failure = line;
  }

  void Stop() { report_.stopped = true; }

 public:
  const std::string& Failure() const { return report_.failure; }

 private:
  void ReadMbox() { ReadMboxRange(0, UINT64_MAX); }

  void ReadMboxRange(uint64_t begin, uint64_t end) {
    struct stat st;
    std::string why;
    int fd = OpenMbox(mailbox_, &st, &why);
    if (fd < 0) return Fail(why);
    if (CountedElsewhere(IdOf(st))) {
      ::close(fd);
      ++report_.hardLinks;
      visitor_->Note(mailbox_.path + ": another hard link of this mbox was read, passed over");
      return;
    }
    StreamPtr stream(g_mime_stream_fs_new(fd));  // owns fd
    MboxSplitter splitter(fd, static_cast<uint64_t>(st.st_size), begin);
    MboxMessage m;
    while (splitter.Next(&m)) {
      if (m.separator >= end) return;
      MailMessage message;
      ReadWindow(stream.get(), m.start, m.end, options_, &buffer_, &parser_, &message);
      ++report_.messages;
      report_.bytesRead += m.end - m.start;
      std::string where = mailbox_.path + ", message at byte " + std::to_string(m.separator);
      if (!visitor_->Message(where, m.end - m.start, &message)) return Stop();
    }
    if (!splitter.error().empty()) {
      ++report_.unreadable;
      if (!visitor_->Unreadable(mailbox_.path,
                                splitter.error() + "; the rest of the file was not read")) {
        Stop();
      }
    }
  }

  // Opens the mailbox's directories below the store, link by link: an .eml directory; a
  // Maildir, its new/ and its cur/. False when one cannot be (the mailbox fails).
  bool OpenDirectories() {
    std::string error;
    int box = OpenBeneath(mailbox_.root, mailbox_.relative, &error);
    if (box < 0) {
      Fail(mailbox_.path + ": cannot be read (" + error + ")");
      return false;
    }
    dirs_.push_back({box, mailbox_.path, DeviceOf(box)});
    if (mailbox_.kind == MailboxKind::kEmlDirectory) return true;
    for (const char* sub : {"new", "cur"}) {
      std::string path = JoinPath(mailbox_.path, sub);
      int fd = OpenDirectoryAt(box, sub, &error);
      if (fd < 0) {
        Fail(path + ": cannot be read (" + error + ")");
        return false;
      }
      dirs_.push_back({fd, path, DeviceOf(fd)});
    }
    return true;
  }

  // The directories that hold messages: indexes into dirs_.
  std::vector<size_t> MessageDirectories() const {
    if (mailbox_.kind == MailboxKind::kEmlDirectory) return {0};
    return {1, 2};  // new/ first: see List
  }

  // The message files, in byte order of their names; false when a directory that holds
  // them cannot be opened or listed (the mailbox fails).
  bool List(std::vector<Candidate>* files) {
    if (!OpenDirectories()) return false;
    const bool maildir = mailbox_.kind == MailboxKind::kMaildir;
    // In a Maildir, new/ is listed first: a message moved to cur/ while both are listed is
    // then met twice rather than not at all, and its cur/ name, the later one, is kept.
    std::unordered_map<std::string, size_t> byUnique;
    std::vector<DirEntry> entries;
    std::string error;
    for (size_t d : MessageDirectories()) {
      // Types from the directory itself: each file's is checked again when it is opened.
      if (!ListDirectoryNamesFd(dirs_[d].fd, &entries, &error)) {
        Fail(dirs_[d].path + ": cannot be read (" + error + ")");
        return false;
      }
      for (const DirEntry& e : entries) {
        if (e.name.empty() || e.name[0] == '.') continue;
        if (!maildir && !HasEmlSuffix(e.name)) continue;
        if (!Take(e)) continue;
        Candidate c{e.name, JoinPath(dirs_[d].path, e.name), d, e.id.inode};
        if (!maildir) {
          files->push_back(std::move(c));
          continue;
        }
        auto [at, fresh] = byUnique.emplace(UniquePart(e.name), files->size());
        if (fresh) {
          files->push_back(std::move(c));
        } else {
          (*files)[at->second] = std::move(c);
        }
      }
    }
    std::stable_sort(files->begin(), files->end(),
                     [](const Candidate& a, const Candidate& b) { return a.name < b.name; });
    return true;
  }

  // Whether a listed entry may be a message (links and special files are passed over).
  bool Take(const DirEntry& e) {
    if (e.type == EntryType::kRegular || e.type == EntryType::kGone) return true;
    // Counted by the first piece only, when the mailbox is read in pieces.
    if ((e.type == EntryType::kLink || e.type == EntryType::kSpecial) && firstPiece_) {
      ++report_.skipped;
    }
    return false;
  }

  // Where a Maildir message whose name has this unique part lies now: its directory and
  // name (name "" when gone).
  std::pair<size_t, std::string> Relocate(const std::string& unique) {
    auto look = [&] {
      auto at = index_.find(unique);
      return at == index_.end() ? std::pair<size_t, std::string>(0, "") : at->second;
    };
    if (relistings_ >= kMaxRelistings) return look();
    ++relistings_;
    index_.clear();
    std::vector<DirEntry> entries;
    std::string error;
    for (size_t d : MessageDirectories()) {
      ListDirectoryFd(dirs_[d].fd, &entries, &error);
      for (const DirEntry& e : entries) {
        if (e.type == EntryType::kRegular) index_[UniquePart(e.name)] = {d, e.name};
      }
    }
    return look();
  }

  void ReadFiles(uint64_t begin = 0, uint64_t end = UINT64_MAX,
                 const MessageFiles* listing = nullptr) {
    firstPiece_ = begin == 0;
    std::vector<Candidate> own;
    if (listing != nullptr) {
      if (!OpenDirectories()) return;
    } else if (!List(&own)) {
      return;
    }
    const std::vector<Candidate>& files = listing != nullptr ? listing->files : own;
    std::set<FileId> linked;  // files with several links met in this mailbox
    // A piece takes the files listed before it as met: a second link in this piece of one
    // of them is passed over, as one reading of the whole mailbox would. Gathered when the
    // first file of several links is met.
    std::set<FileId> before;
    bool gathered = false;
    auto listedBefore = [&](const FileId& id) {
      for (uint64_t i = 0; !gathered && i < begin && i < files.size(); ++i) {
        before.insert({dirs_[files[i].dir].device, files[i].inode});
      }
      gathered = true;
      return before.count(id) > 0;
    };
    for (uint64_t i = begin; i < end && i < files.size(); ++i) {
      const Candidate& c = files[i];
      std::string path = c.path;
      struct stat st;
      int err = 0;
      std::string why;
      int fd = OpenRegularFileAt(dirs_[c.dir].fd, c.name, &st, &err, &why);
      if (fd < 0 && err == ENOENT && mailbox_.kind == MailboxKind::kMaildir) {
        auto [dir, name] = Relocate(UniquePart(c.name));
        std::string now = name.empty() ? "" : JoinPath(dirs_[dir].path, name);
        if (!now.empty() && now != path) {
          fd = OpenRegularFileAt(dirs_[dir].fd, name, &st, &err, &why);
          if (fd >= 0) {
            ++report_.moved;
            visitor_->Note(path + ": moved to " + now + " while the mailbox was read");
            path = now;
          }
        }
      }
      if (fd < 0) {
        if (err == ENOENT) {
          ++report_.gone;
          visitor_->Note(path + ": gone while the mailbox was read (expunged)");
        } else if (err == 0 || err == ELOOP) {
          ++report_.skipped;  // became a link or a special file since it was listed
        } else {
          ++report_.unreadable;
          if (!visitor_->Unreadable(path, why)) return Stop();
        }
        continue;
      }
      if (st.st_nlink > 1 && (CountedElsewhere(IdOf(st)) || listedBefore(IdOf(st)) ||
                              !linked.insert(IdOf(st)).second)) {
        ::close(fd);
        ++report_.hardLinks;
        continue;
      }
      StreamPtr stream(g_mime_stream_fs_new(fd));  // owns fd
      uint64_t size = static_cast<uint64_t>(st.st_size);
      MailMessage message;
      ReadWindow(stream.get(), 0, size, options_, &buffer_, &parser_, &message);
      ++report_.messages;
      report_.bytesRead += size;
      if (!visitor_->Message(path, size, &message)) return Stop();
    }
  }

  const Mailbox& mailbox_;
  const PartReadOptions& options_;
  MessageVisitor* visitor_;
  MailboxReport report_;
  MessageBuffer buffer_;       // the message being parsed (message_stream.h)
  MessageParser parser_;       // after buffer_: it may hold a stream over it until its end
  std::vector<OpenDir> dirs_;  // the mailbox's open directories (see OpenDirectories)
  int relistings_ = 0;
  bool firstPiece_ = true;
  // Unique part -> directory and name, as last relisted.
  std::unordered_map<std::string, std::pair<size_t, std::string>> index_;
};

}  // namespace

MailboxReport ReadMailbox(const Mailbox& mailbox, const PartReadOptions& options,
                          MessageVisitor* visitor) {
  return Reader(mailbox, options, visitor).Read();
}

bool FindMboxCuts(const Mailbox& mailbox, uint64_t pieceBytes, std::vector<uint64_t>* cuts,
                  std::string* error) {
  cuts->clear();
  std::string why;
  if (mailbox.kind != MailboxKind::kMbox) {
    why = mailbox.path + ": not an mbox";
  } else {
    struct stat st;
    int fd = OpenMbox(mailbox, &st, &why);
    if (fd >= 0) {
      uint64_t size = static_cast<uint64_t>(st.st_size);
      cuts->push_back(0);
      FileId id{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
      bool elsewhere = std::binary_search(mailbox.countedElsewhere.begin(),
                                          mailbox.countedElsewhere.end(), id);
      // Each search starts pieceBytes after the last cut, so no byte is searched twice.
      for (uint64_t from = std::max<uint64_t>(pieceBytes, 1); !elsewhere && from < size;) {
        MboxSplitter splitter(fd, size, from);
        MboxMessage m;
        if (!splitter.Next(&m)) break;
        cuts->push_back(m.separator);
        from = m.separator + std::max<uint64_t>(pieceBytes, 1);
      }
      cuts->push_back(size);
      ::close(fd);
      return true;
    }
  }
  if (error != nullptr) *error = why;
  return false;
}

bool FindMessageFileCuts(const Mailbox& mailbox, uint64_t pieceFiles,
                         std::vector<uint64_t>* cuts, std::string* error,
                         std::shared_ptr<const MessageFiles>* listing) {
  cuts->clear();
  PartReadOptions options;
  MessageVisitor* none = nullptr;
  Reader reader(mailbox, options, none);
  auto files = std::make_shared<MessageFiles>();
  if (mailbox.kind == MailboxKind::kMbox || !reader.ListAll(files.get())) {
    if (error != nullptr) {
      *error =
          mailbox.kind == MailboxKind::kMbox ? mailbox.path + ": an mbox" : reader.Failure();
    }
    return false;
  }
  uint64_t count = files->files.size();
  pieceFiles = std::max<uint64_t>(pieceFiles, 1);
  for (uint64_t at = 0; at < count; at += pieceFiles) cuts->push_back(at);
  cuts->push_back(count);
  if (cuts->size() == 1) cuts->insert(cuts->begin(), 0);
  if (listing != nullptr) *listing = std::move(files);
  return true;
}

MailboxReport ReadMailboxRange(const Mailbox& mailbox, uint64_t begin, uint64_t end,
                               const PartReadOptions& options, MessageVisitor* visitor,
                               const MessageFiles* listing) {
  return Reader(mailbox, options, visitor).ReadRange(begin, end, listing);
}
