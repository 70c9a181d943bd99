// Finds the mailboxes of a mail tree and the messages of each, in a stable order:
//  - a Maildir: a directory holding cur/ and new/ (Maildir++ subfolders such as .Sent are
//    mailboxes of their own); its messages are the files of cur/ and new/ together, in
//    byte order of their names (names starting with '.' are not messages);
//  - an mbox: any regular file that starts with a "From " line;
//  - a directory that directly holds .eml files: those files in byte order of their names.
// Each mailbox is given the database path it becomes: its path relative to the source
// plus ".zdx"; a mailbox that is the source itself is named after the source's last
// component. Mailboxes are listed in byte order of those database paths.
//
// Contract: only reads directories and the first bytes of files; symbolic links to
// directories are not followed. Problems that do not stop the walk (an unreadable
// directory) are collected, not fatal.
#pragma once

#include <string>
#include <vector>

enum class MailboxKind { kMaildir, kMbox, kEmlDirectory };

struct Mailbox {
  MailboxKind kind = MailboxKind::kMbox;
  std::string path;      // as found below the source (the source path as given, joined)
  std::string database;  // relative path of the database to create, ending in ".zdx"
};

struct MailboxTree {
  std::vector<Mailbox> mailboxes;
  std::vector<std::string> problems;  // "PATH: why", in the order met
  uint64_t unreadableFiles = 0;       // files whose first bytes could not be read (named
                                      // among the problems): mail may be missing
};

// False with a message when source cannot be read at all or is no mailbox and holds none.
bool FindMailboxes(const std::string& source, MailboxTree* tree, std::string* error);

// The message files of a Maildir or .eml mailbox, in import order. Problems (an unreadable
// cur/) are appended to problems.
std::vector<std::string> MailboxMessageFiles(const Mailbox& mailbox,
                                             std::vector<std::string>* problems);

// Whether the file at path is a regular file whose first bytes are "From ". A read that
// fails (not one that finds the file short) puts its reason into *readError when given.
bool StartsLikeMbox(const std::string& path, std::string* readError = nullptr);
