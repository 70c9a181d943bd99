// A fault-injecting SQLite VFS for tests: registered as the default over the VFS that
// was the default, it passes every call through and fails the Nth one of a kind: a
// read with a disk I/O error, a read cut short, a file-size query, or an open.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>

enum class FaultKind { None, ReadError, ShortRead, FileSizeError, OpenError };

struct FaultPlan {
  FaultKind kind = FaultKind::None;
  uint64_t failAt = 0;  // the call of that kind to fail (1: the first)
  // Counted while the VFS is registered (every kind, whatever `kind` is):
  uint64_t reads = 0;
  uint64_t sizes = 0;
  uint64_t opens = 0;  // opens of named files (not SQLite's temporary files)
  bool fired = false;
  std::string firedPath;  // the file the fault hit
};

class FaultVfs {
 public:
  // Registers as the default VFS; `plan` must outlive the object.
  explicit FaultVfs(FaultPlan* plan);
  // Unregisters and makes the previous default the default again.
  ~FaultVfs();
  FaultVfs(const FaultVfs&) = delete;
  FaultVfs& operator=(const FaultVfs&) = delete;

  FaultPlan* plan() const { return plan_; }
  sqlite3_vfs* below() const { return below_; }

 private:
  FaultPlan* plan_;
  sqlite3_vfs* below_;
  sqlite3_vfs vfs_{};
};
