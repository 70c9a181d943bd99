// Reads the optional mailbox table of a ZDX database (the mailbox zdx import made it
// from), for zdx stat: the database stands for that mailbox when it has exactly one row.
#pragma once

#include <cstdint>
#include <string>

struct MailboxRow {
  std::string path;  // relative to the imported store
  uint64_t bytes = 0;
};

// True when the database at path has a mailbox table of exactly one sound row. Opens the
// file read-only and immutable: no lock, journal or log is touched.
bool ReadMailboxRow(const std::string& path, MailboxRow* row);
