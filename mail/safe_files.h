// Listing and opening inside a mail store that its users may change while it is read (the
// reader may run as root): no symbolic link is followed by a listing or an open, special
// files (FIFOs, devices, sockets) are never opened, and every type and size is the one
// lstat or fstat gives, not one guessed from a name.
#pragma once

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

// The entries of dir but "." and "..", sorted by name bytes, typed by lstat. The directory
// itself is opened without following a link. False with *error (the system's reason)
// when it cannot be opened; an error while reading it is also false, entries then hold
// what was read.
bool ListDirectory(const std::string& dir, std::vector<DirEntry>* entries, std::string* error);

// Opens path for reading without following a link and without blocking on a FIFO, and
// checks it is a regular file. Returns the descriptor (close it), or -1 with *err the
// errno (ELOOP: a link, ENOENT: gone) and *error a reason; a file that is not regular
// gives -1 with *err 0.
int OpenRegularFile(const std::string& path, struct stat* st, int* err, std::string* error);

// Joins a directory and a name with one '/'.
std::string JoinPath(const std::string& dir, const std::string& name);
