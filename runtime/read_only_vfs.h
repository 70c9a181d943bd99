// ReadOnlyVfs: the SQLite file layer every database connection of the runtime goes
// through. It sits over the VFS that is the default when the runtime starts and makes
// a connection unable to change anything on disk, whatever SQLite would like to do:
//  - no file is created: the database, its -journal and its -wal open only when they
//    exist (temporary files of a sort, in the temporary directory, are still allowed);
//    the -shm of a write-ahead log is used only when it exists;
//  - no file is written, truncated or deleted (SQLITE_READONLY / SQLITE_IOERR_DELETE);
//  - a short read of the database file (the file ended inside a page SQLite knew to be
//    there: it was cut while being read) is a disk read error, never pages of zeros.
// The shared memory of a write-ahead log is still written, as every reader must, so a
// scan takes its place among the readers of a database a server is writing.
#pragma once

#include <sqlite3.h>

namespace rt {

class ReadOnlyVfs {
 public:
  ReadOnlyVfs() = default;
  ~ReadOnlyVfs() { Unregister(); }
  ReadOnlyVfs(const ReadOnlyVfs&) = delete;
  ReadOnlyVfs& operator=(const ReadOnlyVfs&) = delete;

  // Registers the layer (not as the default) over the current default VFS. The object
  // must stay where it is while registered. SQLITE_OK, or SQLite's failure.
  int Register();
  // Unregisters it; connections through it must be closed first. Harmless twice.
  void Unregister();
  // The name to open connections with (sqlite3_open_v2's last argument).
  const char* name() const { return "velkest-read-only"; }

 private:
  sqlite3_vfs vfs_{};
  sqlite3_vfs* base_ = nullptr;
  bool registered_ = false;
};

}  // namespace rt
