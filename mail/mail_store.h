// Finds the mailboxes of a mail store and measures them, in a stable order:
//  - a Maildir: a directory holding cur/ and new/ (Maildir++ subfolders such as .Sent are
//    mailboxes of their own); its messages are the files of cur/ and new/;
//  - an mbox: any regular file that starts with a "From " line;
//  - a directory that directly holds .eml files: those files.
// A mailbox's name is its path relative to the store; a mailbox that is the store itself
// is named after the store's last component. zdx import writes mailbox NAME to NAME.zdx;
// mailboxes are listed in byte order of those database names.
//
// Safety, for a store its users may change while the reader runs with more rights than
// they have: nothing is followed through a symbolic link (a link that leads out of the
// store is named among the notes; a link inside it is passed over, since what it leads to
// is met where it lies), special files are named and never opened, and a file linked into
// the store several times (hard links) has its bytes counted once, in the mailbox where
// the walk meets it first.
//
// Contract: only lists directories, lstats entries and reads the first bytes of files
// that may be an mbox. Below the store, directories and files are opened one component at
// a time relative to their parent's descriptor, never through a link: a user who swaps a
// folder for a link while the walk runs does not lead it out of the store. Thread-safe
// (no state outside the arguments).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mail/safe_files.h"

enum class MailboxKind { kMaildir, kMbox, kEmlDirectory };

struct Mailbox {
  MailboxKind kind = MailboxKind::kMbox;
  std::string path;  // as found below the store (the store's path as given, joined)
  std::string name;  // relative to the store, without ".zdx" (see above)
  // Where reading opens it, link by link without following any: the store's directory (a
  // store that is one mbox: the directory holding it) and the mailbox's path below it.
  std::string root;
  std::string relative;
  // Byte lengths (not allocated blocks) of the mbox file, of the message files of a
  // Maildir's cur/ and new/, or of the .eml files, when the store was searched.
  uint64_t bytes = 0;
  // Message files (or the mbox) whose bytes an earlier mailbox took through another hard
  // link, sorted: reading the mailbox passes over them.
  std::vector<FileId> countedElsewhere;

  std::string database() const { return name + ".zdx"; }
};

struct MailStore {
  std::vector<Mailbox> mailboxes;
  // Directories and files that could not be read, "PATH: why": mail may be missing.
  std::vector<std::string> problems;
  // What was passed over on purpose, "PATH: why": links out of the store, special files.
  std::vector<std::string> notes;
  uint64_t hardLinks = 0;  // message files met again through another hard link
};

// False with *error when store cannot be read at all, or is no mailbox and holds none.
bool FindMailStore(const std::string& store, MailStore* out, std::string* error);

// Whether dir is a mailbox or holds one below it; stops at the first found, measures
// nothing. Unreadable parts are passed over.
bool HoldsMail(const std::string& dir);

// Whether the file at path starts with "From " (opened as OpenRegularFile does). A file
// that cannot be opened or read puts its reason into *readError when given.
bool StartsLikeMbox(const std::string& path, std::string* readError = nullptr);
// The same for name of the open directory dirfd.
bool StartsLikeMboxAt(int dirfd, const std::string& name, std::string* readError = nullptr);

// Whether name ends in ".eml", any letter case.
bool HasEmlSuffix(const std::string& name);
