// Mailbox discovery and measurement (see mail_store.h).
#include "mail/mail_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>

#include "common/file_suffix.h"

namespace {

// Walk stops descending past 64 levels and records a problem instead. This bounds the recursion,
// in which each level keeps its directory descriptor open in its caller.
constexpr int kMaxDepth = 64;

// Only entries listed as directories count, so regular files named cur or new do not make a
// Maildir. tmp/ is not required.
bool IsMaildir(const std::vector<DirEntry>& entries) {
  bool cur = false, fresh = false;
  for (const DirEntry& e : entries) {
    if (e.type != EntryType::kDirectory) continue;
    if (e.name == "cur") cur = true;
    if (e.name == "new") fresh = true;
  }
  return cur && fresh;
}

// realpath with a null buffer returns memory from malloc, which is freed here. "" means the path
// could not be resolved (missing, or a dangling link), and callers treat that as unknown.
std::string RealPath(const std::string& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return "";
  std::string s(resolved);
  std::free(resolved);
  return s;
}

// The name a mailbox at the store itself is given.
std::string StoreName(const std::string& store) {
  std::string full = RealPath(store);
  if (full.empty()) full = store;
  while (full.size() > 1 && full.back() == '/') full.pop_back();
  // A worked case: "/var/mail/" resolves and trims to "/var/mail", giving "mail". The root "/"
  // keeps its slash, the piece after it is "", and so the name is "mailbox".
  size_t slash = full.find_last_of('/');
  std::string name = slash == std::string::npos ? full : full.substr(slash + 1);
  return name.empty() ? "mailbox" : name;
}

// Recurses over open directory descriptors. With measure set, it records every mailbox and its
// bytes; without it, it stops at the first mailbox found. firstMailbox_ is shared across the whole
// walk, so hard links are matched across mailboxes.
class Walker {
 public:
  // store: the directory walked, as the mailboxes' paths and roots are to start.
  Walker(const std::string& store, bool measure, MailStore* out)
      : base_(store), root_(RealPath(store)), measure_(measure), out_(out) {}

  bool found() const { return !out_->mailboxes.empty(); }

  // dirfd: the open directory dir (not closed here).
  void Walk(int dirfd, const std::string& dir, const std::string& relative,
            const std::string& storeName, int depth) {
    // When only existence matters, the walk ends as soon as any mailbox is recorded. The loop
    // below checks again before each entry.
    if (!measure_ && found()) return;
    if (depth > kMaxDepth) {
      out_->problems.push_back(dir + ": nested too deeply, not searched");
      return;
    }
    std::vector<DirEntry> entries;
    std::string error;
    if (!ListDirectoryFd(dirfd, &entries, &error)) {
      out_->problems.push_back(dir + ": cannot be read (" + error + ")");
      // A listing that failed partway is still used for the entries it did return.
      if (entries.empty()) return;
    }
    std::string name = relative.empty() ? storeName : relative;
    bool maildir = IsMaildir(entries);
    // A Maildir is tested first, so the .eml test applies only to other directories. Both kinds
    // are still descended into below, so nested mailboxes are found.
    if (maildir) {
      Mailbox& m = Add(MailboxKind::kMaildir, dir, name, relative);
      if (measure_) {
        MeasureFiles(&m, dirfd, dir, "new");
        MeasureFiles(&m, dirfd, dir, "cur");
      }
    } else if (std::any_of(entries.begin(), entries.end(), [](const DirEntry& e) {
                 return e.type == EntryType::kRegular && HasEmlSuffix(e.name);
               })) {
      Mailbox& m = Add(MailboxKind::kEmlDirectory, dir, name, relative);
      if (measure_) Measure(&m, dir, entries, true);
    }
    for (const DirEntry& e : entries) {
      if (!measure_ && found()) return;
      std::string path = JoinPath(dir, e.name);
      std::string rel = relative.empty() ? e.name : relative + "/" + e.name;
      switch (e.type) {
        case EntryType::kDirectory: {
          // A Maildir's own cur/, new/ and tmp/ are not walked. Their files were measured above
          // and would otherwise be probed as mbox files. Maildir++ folders such as .Sent are
          // walked.
          if (maildir && (e.name == "cur" || e.name == "new" || e.name == "tmp")) break;
          int sub = OpenDirectoryAt(dirfd, e.name, &error);
          if (sub < 0) {
            out_->problems.push_back(path + ": cannot be read (" + error + ")");
            break;
          }
          Walk(sub, path, rel, storeName, depth + 1);
          ::close(sub);
          break;
        }
        case EntryType::kRegular:
          // .eml files belong to their directory's mailbox. Any other regular file is probed for a
          // leading "From ".
          if (!HasEmlSuffix(e.name)) File(dirfd, path, rel, e);
          break;
        case EntryType::kLink:
          // Links are never followed. Link only notes those that lead out of the store or nowhere.
          Link(path);
          break;
        case EntryType::kSpecial:
          out_->notes.push_back(path + ": a special file (FIFO, device or socket), not opened");
          break;
        case EntryType::kGone:
          break;
      }
    }
  }

  // A file that may be an mbox: name of dirfd.
  void File(int dirfd, const std::string& path, const std::string& relative,
            const DirEntry& entry) {
    std::string readError;
    // readError stays empty for a file that is simply not an mbox, has vanished, or is a link, so
    // only real read failures are reported.
    if (StartsLikeMboxAt(dirfd, entry.name, &readError)) {
      Mailbox& m = Add(MailboxKind::kMbox, path, relative, relative);
      if (measure_) Count(&m, entry);
    } else if (!readError.empty()) {
      // Not known to hold no mail: say so rather than pass over it in silence.
      out_->problems.push_back(path + ": " + readError + "; not read");
    }
  }

 private:
  // The returned reference is valid only until the next Add, which may reallocate the vector.
  // Callers therefore measure the mailbox before anything else is added.
  Mailbox& Add(MailboxKind kind, const std::string& path, const std::string& name,
               const std::string& relative) {
    Mailbox m;
    m.kind = kind;
    m.path = path;
    m.name = name;
    m.root = base_;
    m.relative = relative;
    out_->mailboxes.push_back(std::move(m));
    return out_->mailboxes.back();
  }

  void Measure(Mailbox* m, const std::string& dir, const std::vector<DirEntry>& entries,
               bool emlOnly) {
    for (const DirEntry& e : entries) {
      // Dot files are not measured as messages.
      if (e.name.empty() || e.name[0] == '.') continue;
      if (emlOnly && !HasEmlSuffix(e.name)) continue;
      if (e.type == EntryType::kRegular) {
        Count(m, e);
      } else if (e.type == EntryType::kLink) {
        Link(JoinPath(dir, e.name));
      } else if (e.type == EntryType::kSpecial) {
        out_->notes.push_back(JoinPath(dir, e.name) +
                              ": a special file (FIFO, device or socket), not opened");
      }
    }
  }

  // A Maildir's new/ or cur/; one that cannot be listed is left to the reading of the
  // mailbox to report, as the mailbox's failure.
  void MeasureFiles(Mailbox* m, int dirfd, const std::string& dir, const char* sub) {
    std::vector<DirEntry> entries;
    std::string error;
    int fd = OpenDirectoryAt(dirfd, sub, &error);
    // An unopenable new/ or cur/ is silently passed over here.
    if (fd < 0) return;
    ListDirectoryFd(fd, &entries, &error);
    ::close(fd);
    Measure(m, JoinPath(dir, sub), entries, false);
  }

  void Count(Mailbox* m, const DirEntry& e) {
    // Only files with several links are tracked, keyed by device and inode. Example: one file
    // linked into A/cur and B/cur. A takes its bytes; B records it in countedElsewhere, and
    // hardLinks becomes 1. A second link met within the same mailbox only raises hardLinks.
    if (e.links > 1) {
      // The mailbox's index is derived from its position in the vector, which is why m must point
      // into out_->mailboxes.
      size_t index = static_cast<size_t>(m - out_->mailboxes.data());
      auto [at, first] = firstMailbox_.emplace(e.id, index);
      if (!first) {
        ++out_->hardLinks;
        // Met before in this mailbox: its reading passes over the second link itself.
        if (at->second != index) m->countedElsewhere.push_back(e.id);
        return;
      }
    }
    m->bytes += e.size;
  }

  void Link(const std::string& path) {
    std::string target = RealPath(path);
    // The trailing "/" in the comparison keeps a root of /srv/mail from accepting /srv/mail2. When
    // root_ could not be resolved, every link is noted.
    bool inside = !target.empty() && !root_.empty() &&
                  (target == root_ || root_ == "/" ||
                   target.compare(0, root_.size() + 1, root_ + "/") == 0);
    if (!inside) {
      out_->notes.push_back(path + ": a symbolic link " +
                            (target.empty() ? std::string("that leads nowhere")
                                            : "out of the store (to " + target + ")") +
                            ", not followed");
    }
  }

  std::string base_;
  std::string root_;  // resolved: where links must lead to stay inside
  bool measure_;
  MailStore* out_;
  std::map<FileId, size_t> firstMailbox_;  // hard-linked files: the mailbox that took them
};

}  // namespace

bool HasEmlSuffix(const std::string& name) {
  // The size check rejects a bare ".eml".
  return name.size() > 4 && EndsWithAnyCase(name, ".eml");  // ".eml" alone is hidden
}

bool StartsLikeMbox(const std::string& path, std::string* readError) {
  return StartsLikeMboxAt(AT_FDCWD, path, readError);
}

bool StartsLikeMboxAt(int dirfd, const std::string& name, std::string* readError) {
  struct stat st;
  int err = 0;
  std::string error;
  int fd = OpenRegularFileAt(dirfd, name, &st, &err, &error);
  if (fd < 0) {
    // ENOENT (vanished), ELOOP (a link) and err 0 (not a regular file, as the readers treat it)
    // are reported as no error.
    if (readError != nullptr && err != 0 && err != ENOENT && err != ELOOP) *readError = error;
    return false;
  }
  char head[5] = {};
  ssize_t got;
  do {
    // Reads at offset 0 and retries on EINTR. A file shorter than five bytes is no mbox, and no
    // error is recorded.
    got = ::pread(fd, head, sizeof head, 0);
  } while (got < 0 && errno == EINTR);
  if (got < 0 && readError != nullptr)
    *readError = std::string("read error: ") + std::strerror(errno);
  ::close(fd);
  return got == static_cast<ssize_t>(sizeof head) && std::memcmp(head, "From ", 5) == 0;
}

bool FindMailStore(const std::string& store, MailStore* out, std::string* error) {
  *out = MailStore();
  struct stat st;
  if (::stat(store.c_str(), &st) != 0) {
    *error = store + ": " + std::strerror(errno);
    return false;
  }
  // The store itself may be reached through a link (the user named it); nothing below it.
  struct stat own;
  // Only the store path itself may be a link. It is resolved once, so every later open starts from
  // the real directory, where OpenBeneath refuses links.
  std::string base =
      ::lstat(store.c_str(), &own) == 0 && S_ISLNK(own.st_mode) ? RealPath(store) : store;
  if (S_ISREG(st.st_mode)) {
    std::string readError;
    if (!StartsLikeMbox(base, &readError)) {
      *error = store + ": " +
               (readError.empty()
                    ? std::string("not a mailbox (an mbox file starts with a \"From \" line)")
                    : readError);
      return false;
    }
    Mailbox m;
    m.kind = MailboxKind::kMbox;
    m.path = base;
    m.name = StoreName(store);
    size_t slash = base.find_last_of('/');
    // Worked cases: "/var/mail/alice" gives root "/var/mail" and relative "alice"; "/mbox" gives
    // "/" and "mbox"; "inbox" gives "." and "inbox".
    m.root = slash == std::string::npos ? "." : slash == 0 ? "/" : base.substr(0, slash);
    m.relative = slash == std::string::npos ? base : base.substr(slash + 1);
    // The size comes from stat, which follows a link given as the store.
    m.bytes = static_cast<uint64_t>(st.st_size);
    out->mailboxes.push_back(std::move(m));
    return true;
  }
  if (!S_ISDIR(st.st_mode)) {
    *error = store + ": neither a directory nor a regular file";
    return false;
  }
  std::string openError;
  int fd = OpenBeneath(base, "", &openError);
  if (fd < 0) {
    *error = store + ": cannot be read (" + openError + ")";
    return false;
  }
  Walker walker(base, true, out);
  // An empty relative path makes a mailbox at the store itself take StoreName.
  walker.Walk(fd, base, "", StoreName(store), 0);
  ::close(fd);
  if (out->mailboxes.empty()) {
    *error = store + ": no mailbox found (Maildir, mbox file or directory of .eml files)";
    // The first problem met is appended as the likely reason nothing was found.
    if (!out->problems.empty()) *error += "; " + out->problems.front();
    return false;
  }
  // The sort is stable, so mailboxes whose database names tie keep their walk order.
  std::stable_sort(
      out->mailboxes.begin(), out->mailboxes.end(),
      [](const Mailbox& a, const Mailbox& b) { return a.database() < b.database(); });
  for (Mailbox& m : out->mailboxes) {
    // Sorted because the reader looks ids up with binary_search.
    std::sort(m.countedElsewhere.begin(), m.countedElsewhere.end());
  }
  return true;
}

bool HoldsMail(const std::string& dir) {
  MailStore scratch;
  // Unresolvable paths hold no mail. The walk below does not measure, and its results are
  // discarded.
  std::string base = RealPath(dir);
  if (base.empty()) return false;
  std::string error;
  int fd = OpenBeneath(base, "", &error);
  if (fd < 0) return false;
  Walker walker(base, false, &scratch);
  walker.Walk(fd, base, "", "", 0);
  ::close(fd);
  return walker.found();
}
