// Listing and opening inside a mail store that its users may change while it is read (the
// reader may run as root): no symbolic link is followed by a listing or an open, special
// files (FIFOs, devices, sockets) are never opened, and every type and size is the one
// lstat or fstat gives, not one guessed from a name.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <compare>
#include <cstdint>
#include <string>
#include <vector>

// A file's identity on its device: two links of one file have the same.
struct FileId {
  uint64_t device = 0;
  uint64_t inode = 0;
  auto operator<=>(const FileId&) const = default;
};

enum class EntryType { kRegular, kDirectory, kLink, kSpecial, kGone };

struct DirEntry {
  std::string name;
  EntryType type = EntryType::kGone;  // kGone: vanished between readdir and lstat
  uint64_t size = 0;                  // byte length (regular files)
  FileId id;
  uint64_t links = 1;  // st_nlink
};

// The entries of the open directory fd (not closed; its position is not used) but "." and
// "..", sorted by name bytes, typed by lstat. False with *error (the system's reason) when
// it cannot be read; entries then hold what was read.
bool ListDirectoryFd(int fd, std::vector<DirEntry>* entries, std::string* error);
// The same, typed by the directory itself where the file system tells (lstat only where it
// does not): no size, id.device 0, links 0, id.inode as the directory lists it. For
// listings of many files whose types are checked again when they are opened.
bool ListDirectoryNamesFd(int fd, std::vector<DirEntry>* entries, std::string* error);
// The same for the directory at path, opened without following a link (in its last
// component).
bool ListDirectory(const std::string& dir, std::vector<DirEntry>* entries, std::string* error);

// Opens the directory name of dirfd without following a link; -1 with *error when it
// cannot be (or is a link, or no directory).
int OpenDirectoryAt(int dirfd, const std::string& name, std::string* error);

// Opens relative (components separated by '/', "" for root itself) below the directory
// root, following no link on the way: whatever the store's users rename or replace while
// it is read, what is opened lies below root. root itself is opened as given. Returns the
// directory's descriptor (close it) or -1 with *error.
int OpenBeneath(const std::string& root, const std::string& relative, std::string* error);

// Opens name of dirfd (AT_FDCWD: a path) for reading without following a link and without
// blocking on a FIFO, and checks it is a regular file. Returns the descriptor (close it),
// or -1 with *err the errno (ELOOP: a link, ENOENT: gone) and *error a reason; a file that
// is not regular gives -1 with *err 0.
int OpenRegularFileAt(int dirfd, const std::string& name, struct stat* st, int* err,
                      std::string* error);
inline int OpenRegularFile(const std::string& path, struct stat* st, int* err,
                           std::string* error) {
  return OpenRegularFileAt(AT_FDCWD, path, st, err, error);
}

// Joins a directory and a name with one '/'.
std::string JoinPath(const std::string& dir, const std::string& name);
