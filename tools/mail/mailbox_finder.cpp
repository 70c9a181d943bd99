// Mailbox discovery for zdx import (see mailbox_finder.h).
#include "tools/mail/mailbox_finder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// One directory entry as ListDirectory classifies it. A link to a regular file counts as regular,
// and a link to anything else counts as neither kind, so Walk never descends through a link.
struct Entry {
  std::string name;
  bool directory = false;
  bool regular = false;
};

// The entries of dir sorted by name bytes; links to directories count as neither kind.
bool ListDirectory(const std::string& dir, std::vector<Entry>* entries,
                   std::vector<std::string>* problems) {
  entries->clear();
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) {
    problems->push_back(dir + ": cannot be read (" + ec.message() + ")");
    return false;
  }
  // An error while advancing ends the listing. The entries read so far are still sorted and
  // returned with true, and the error is added to problems.
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    Entry e;
    e.name = it->path().filename().string();
    std::error_code sec;
    fs::file_status link = it->symlink_status(sec);
    // An entry whose own status cannot be read is dropped without a problem.
    if (sec) continue;
    if (fs::is_symlink(link)) {
      // status follows the link, so a dangling or unreadable target leaves regular false.
      e.regular = fs::is_regular_file(it->status(sec)) && !sec;
    } else {
      e.directory = fs::is_directory(link);
      e.regular = fs::is_regular_file(link);
    }
    entries->push_back(std::move(e));
  }
  if (ec) problems->push_back(dir + ": reading it failed (" + ec.message() + ")");
  // Comparing std::string values gives byte order of names, which is the stable order both Walk
  // and MailboxMessageFiles rely on.
  std::sort(entries->begin(), entries->end(),
            [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return true;
}

bool HasEmlSuffix(const std::string& name) {
  // There must be at least one character before the suffix, so a file named just ".eml" does not
  // count. The match ignores ASCII case, so "Note.EML" counts.
  if (name.size() <= 4) return false;
  std::string tail = name.substr(name.size() - 4);
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".eml";
}

// Only real directories named cur and new count, and tmp is not required.
bool IsMaildir(const std::vector<Entry>& entries) {
  bool cur = false, fresh = false;
  for (const Entry& e : entries) {
    if (e.directory && e.name == "cur") cur = true;
    if (e.directory && e.name == "new") fresh = true;
  }
  return cur && fresh;
}

std::string Join(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  // This avoids a doubled slash when the source was given with a trailing one: "mail/" and "cur"
  // give "mail/cur".
  return a.back() == '/' ? a + b : a + "/" + b;
}

// The name a mailbox at the source itself is given.
std::string SourceName(const std::string& source) {
  std::error_code ec;
  // weakly_canonical resolves "." and "..", so a source of "." is named after the current
  // directory. Errors are ignored, and an empty last component, as for "/", falls back to
  // "mailbox".
  fs::path full = fs::weakly_canonical(fs::absolute(source, ec), ec);
  std::string name = full.filename().string();
  return name.empty() ? "mailbox" : name;
}

void Walk(const std::string& dir, const std::string& relative, const std::string& sourceName,
          int depth, MailboxTree* tree) {
  constexpr int kMaxDepth = 64;
  // Depth counts directory levels below the source, and the limit bounds the recursion.
  if (depth > kMaxDepth) {
    tree->problems.push_back(dir + ": nested too deeply, not searched");
    return;
  }
  std::vector<Entry> entries;
  if (!ListDirectory(dir, &entries, &tree->problems)) return;
  auto databaseOf = [&](const std::string& rel) {
    // Only the source itself has an empty relative path, so only a mailbox there takes the
    // source's name: a source "/home/u/Maildir" gives "Maildir.zdx".
    return (rel.empty() ? sourceName : rel) + ".zdx";
  };
  // The Maildir test comes first, so a Maildir that also directly holds .eml files is listed once,
  // as a Maildir.
  bool maildir = IsMaildir(entries);
  if (maildir) {
    tree->mailboxes.push_back({MailboxKind::kMaildir, dir, databaseOf(relative)});
  } else if (std::any_of(entries.begin(), entries.end(),
                         [](const Entry& e) { return e.regular && HasEmlSuffix(e.name); })) {
    tree->mailboxes.push_back({MailboxKind::kEmlDirectory, dir, databaseOf(relative)});
  }
  for (const Entry& e : entries) {
    std::string path = Join(dir, e.name);
    std::string rel = relative.empty() ? e.name : relative + "/" + e.name;
    if (e.directory) {
      // Other subdirectories of a Maildir, such as .Sent, are still searched and can become
      // mailboxes of their own.
      if (maildir && (e.name == "cur" || e.name == "new" || e.name == "tmp")) continue;
      Walk(path, rel, sourceName, depth + 1, tree);
    } else if (e.regular && !HasEmlSuffix(e.name)) {
      std::string readError;
      // A file that cannot be opened, or that does not start with "From ", is passed over without
      // a problem. Only a failed read is reported.
      if (StartsLikeMbox(path, &readError)) {
        // A nested mbox takes its relative path plus ".zdx": "Archive/2019" becomes
        // "Archive/2019.zdx".
        tree->mailboxes.push_back({MailboxKind::kMbox, path, rel + ".zdx"});
      } else if (!readError.empty()) {
        // Not known to hold no mail: say so rather than pass over it in silence.
        tree->problems.push_back(path + ": " + readError + "; not imported");
        ++tree->unreadableFiles;
      }
    }
  }
}

}  // namespace

bool StartsLikeMbox(const std::string& path, std::string* readError) {
  // O_NONBLOCK keeps the open from waiting on a FIFO, and the fstat check below then rejects
  // anything that is not a regular file.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st;
  char head[5] = {};
  bool yes = false;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    ssize_t got = ::read(fd, head, sizeof head);
    // A short read, such as from a file under five bytes, means no mbox and is not an error.
    yes = got == static_cast<ssize_t>(sizeof head) && std::memcmp(head, "From ", 5) == 0;
    if (got < 0 && readError != nullptr)
      *readError = std::string("read error: ") + std::strerror(errno);
  }
  ::close(fd);
  return yes;
}

bool FindMailboxes(const std::string& source, MailboxTree* tree, std::string* error) {
  *tree = MailboxTree();
  std::error_code ec;
  fs::file_status st = fs::status(source, ec);
  if (ec) {
    *error = source + ": " + ec.message();
    return false;
  }
  if (fs::is_regular_file(st)) {
    // A regular-file source is either a single mbox or no mailbox at all.
    if (!StartsLikeMbox(source)) {
      *error = source + ": not a mailbox (an mbox file starts with a \"From \" line)";
      return false;
    }
    tree->mailboxes.push_back({MailboxKind::kMbox, source, SourceName(source) + ".zdx"});
    return true;
  }
  if (!fs::is_directory(st)) {
    *error = source + ": neither a directory nor a regular file";
    return false;
  }
  Walk(source, "", SourceName(source), 0, tree);
  if (tree->mailboxes.empty()) {
    *error = source + ": no mailbox found (Maildir, mbox file or directory of .eml files)";
    // Only the first problem is quoted, as the likely reason that nothing was found.
    if (!tree->problems.empty()) *error += "; " + tree->problems.front();
    return false;
  }
  // stable_sort keeps walk order among mailboxes that map to the same database path.
  std::stable_sort(tree->mailboxes.begin(), tree->mailboxes.end(),
                   [](const Mailbox& a, const Mailbox& b) { return a.database < b.database; });
  return true;
}

std::vector<std::string> MailboxMessageFiles(const Mailbox& mailbox,
                                             std::vector<std::string>* problems) {
  // (name, path) pairs so that cur/ and new/ sort together by name.
  std::vector<std::pair<std::string, std::string>> files;
  std::vector<Entry> entries;
  // Both calls reuse entries, and ListDirectory clears it first. Names starting with '.' are never
  // messages.
  auto collect = [&](const std::string& dir, bool emlOnly) {
    if (!ListDirectory(dir, &entries, problems)) return;
    for (const Entry& e : entries) {
      if (!e.regular || e.name.empty() || e.name[0] == '.') continue;
      if (emlOnly && !HasEmlSuffix(e.name)) continue;
      files.emplace_back(e.name, Join(dir, e.name));
    }
  };
  // A kMbox mailbox yields an empty list, because its messages live inside the one file.
  if (mailbox.kind == MailboxKind::kMaildir) {
    collect(Join(mailbox.path, "cur"), false);
    collect(Join(mailbox.path, "new"), false);
  } else if (mailbox.kind == MailboxKind::kEmlDirectory) {
    collect(mailbox.path, true);
  }
  // Sorting by name alone merges cur/ and new/, so "1700.a" in new/ comes before "1800.b" in cur/.
  // When the same name is in both, cur/ stays first.
  std::stable_sort(files.begin(), files.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> paths;
  paths.reserve(files.size());
  for (auto& f : files) paths.push_back(std::move(f.second));
  return paths;
}
