// No-follow listing and opening (see safe_files.h).
#include "mail/safe_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// Anything that is not a regular file, a directory or a symbolic link (a FIFO, socket or device)
// is reported as kSpecial.
EntryType TypeOf(mode_t mode) {
  if (S_ISREG(mode)) return EntryType::kRegular;
  if (S_ISDIR(mode)) return EntryType::kDirectory;
  if (S_ISLNK(mode)) return EntryType::kLink;
  return EntryType::kSpecial;
}

// Maps a readdir d_type the same way as TypeOf; List never passes DT_UNKNOWN here, which would
// otherwise land in kSpecial.
EntryType TypeOfEntry(unsigned char type) {
  switch (type) {
    case DT_REG:
      return EntryType::kRegular;
    case DT_DIR:
      return EntryType::kDirectory;
    case DT_LNK:
      return EntryType::kLink;
    default:
      return EntryType::kSpecial;
  }
}

// With statAll false, entries whose d_type is known skip the stat: their id carries only the inode
// (device 0), links is 0 and size keeps its default. An entry whose fstatat fails is still listed
// with those defaults.
bool List(int fd, bool statAll, std::vector<DirEntry>* entries, std::string* error) {
  entries->clear();
  // fdopendir takes the descriptor it is given; the caller keeps its own.
  int own = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (own < 0) {
    *error = std::strerror(errno);
    return false;
  }
  DIR* d = ::fdopendir(own);
  if (d == nullptr) {
    *error = std::strerror(errno);
    ::close(own);
    return false;
  }
  bool ok = true;
  for (;;) {
    // readdir returns null both at the end and on an error; only a reset errno tells the two
    // apart.
    errno = 0;
    struct dirent* e = ::readdir(d);
    if (e == nullptr) {
      if (errno != 0) {
        *error = std::strerror(errno);
        ok = false;
      }
      break;
    }
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    DirEntry entry;
    entry.name = e->d_name;
    if (!statAll && e->d_type != DT_UNKNOWN) {
      entry.type = TypeOfEntry(e->d_type);
      entry.id = {0, static_cast<uint64_t>(e->d_ino)};
      entry.links = 0;
      entries->push_back(std::move(entry));
      continue;
    }
    struct stat st;
    // AT_SYMLINK_NOFOLLOW describes a link itself rather than its target, so a link is listed as
    // kLink.
    if (::fstatat(own, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
      entry.type = TypeOf(st.st_mode);
      entry.size = S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
      entry.id = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
      entry.links = static_cast<uint64_t>(st.st_nlink);
    }
    entries->push_back(std::move(entry));
  }
  ::closedir(d);
  // readdir order depends on the file system; sorting by name makes listings of the same directory
  // come out in the same order.
  std::sort(entries->begin(), entries->end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return ok;
}

}  // namespace

bool ListDirectoryFd(int fd, std::vector<DirEntry>* entries, std::string* error) {
  return List(fd, true, entries, error);
}

bool ListDirectoryNamesFd(int fd, std::vector<DirEntry>* entries, std::string* error) {
  return List(fd, false, entries, error);
}

bool ListDirectory(const std::string& dir, std::vector<DirEntry>* entries, std::string* error) {
  entries->clear();
  // O_NOFOLLOW in OpenDirectoryAt applies only to the last component of dir; earlier components
  // are resolved as usual.
  int fd = OpenDirectoryAt(AT_FDCWD, dir, error);
  if (fd < 0) return false;
  bool ok = ListDirectoryFd(fd, entries, error);
  ::close(fd);
  return ok;
}

int OpenDirectoryAt(int dirfd, const std::string& name, std::string* error) {
  int fd = ::openat(dirfd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) return fd;
  int err = errno;
  struct stat st;
  // With O_DIRECTORY a link answers "not a directory": say what it is.
  bool link = (err == ELOOP || err == ENOTDIR) &&
              ::fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
              S_ISLNK(st.st_mode);
  *error = link ? "a symbolic link, not followed" : std::strerror(err);
  return -1;
}

// The root itself is opened following links; each later component goes through OpenDirectoryAt, so
// none may be a link. Empty and "." components are skipped: "a//./b" opens a, then b. An empty
// relative returns the root's descriptor.
int OpenBeneath(const std::string& root, const std::string& relative, std::string* error) {
  int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    *error = std::strerror(errno);
    return -1;
  }
  size_t at = 0;
  while (fd >= 0 && at < relative.size()) {
    size_t slash = relative.find('/', at);
    if (slash == std::string::npos) slash = relative.size();
    std::string name = relative.substr(at, slash - at);
    at = slash + 1;
    if (name.empty() || name == ".") continue;
    // ".." yields -1, which closes the current directory and ends the loop, so no path can climb
    // above root.
    int next = name == ".." ? -1 : OpenDirectoryAt(fd, name, error);
    if (name == "..") *error = "leads out of the store";
    ::close(fd);
    fd = next;
  }
  return fd;
}

int OpenRegularFileAt(int dirfd, const std::string& name, struct stat* st, int* err,
                      std::string* error) {
  int fd =
      ::openat(dirfd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    *err = errno;
    *error = errno == ELOOP ? "a symbolic link, not followed" : std::strerror(errno);
    return -1;
  }
  if (::fstat(fd, st) != 0) {
    *err = errno;
    *error = std::strerror(errno);
    ::close(fd);
    return -1;
  }
  if (!S_ISREG(st->st_mode)) {
    *err = 0;
    *error = "not a regular file, not opened";
    ::close(fd);
    return -1;
  }
  // Reads of a regular file never block; the flag only kept a FIFO's open from hanging.
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

// JoinPath("a", "b") and JoinPath("a/", "b") both give "a/b"; an empty dir gives "b".
std::string JoinPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}
