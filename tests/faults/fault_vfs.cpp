// FaultVfs: a pass-through VFS that fails one chosen call.
#include "tests/faults/fault_vfs.h"

#include <cstring>

namespace {

// SQLite hands the VFS one block of szOsFile bytes. The sqlite3_file must come first so that
// pointer casts to FaultFile, and the lower VFS's file lives later in the same block.
struct FaultFile {
  sqlite3_file file;
  sqlite3_file* below;
  FaultVfs* owner;
  const char* name;
};

// Rounds up to a multiple of 8 so the lower file starts aligned: for example, a 28-byte struct
// gives 32.
constexpr size_t kBelowOffset = (sizeof(FaultFile) + 7) & ~size_t{7};

// pAppData is set to the FaultVfs itself in the constructor.
FaultVfs* Owner(sqlite3_vfs* vfs) { return static_cast<FaultVfs*>(vfs->pAppData); }
FaultFile* F(sqlite3_file* f) { return reinterpret_cast<FaultFile*>(f); }
sqlite3_file* B(sqlite3_file* f) { return F(f)->below; }
const sqlite3_io_methods* M(sqlite3_file* f) { return B(f)->pMethods; }

// True when this call (the next of its kind, counted in *counter) is the one to fail.
bool Hit(FaultVfs* owner, FaultKind kind, uint64_t* counter, const char* name) {
  // The counter grows on every call of its kind, whatever the plan's kind, so the plan's counts
  // stay true. Fired makes only the first match fail.
  ++*counter;
  FaultPlan* plan = owner->plan();
  if (plan->kind != kind || plan->fired || *counter != plan->failAt) return false;
  plan->fired = true;
  plan->firedPath = name != nullptr ? name : "";
  return true;
}

int Close(sqlite3_file* f) { return M(f)->xClose(B(f)); }
int Read(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
  // Both read faults share the reads counter, so Read checks them inline instead of calling Hit.
  FaultPlan* plan = F(f)->owner->plan();
  uint64_t* counter = &plan->reads;
  ++*counter;
  if (!plan->fired && *counter == plan->failAt) {
    if (plan->kind == FaultKind::ReadError) {
      plan->fired = true;
      plan->firedPath = F(f)->name ? F(f)->name : "";
      return SQLITE_IOERR_READ;
    }
    if (plan->kind == FaultKind::ShortRead) {
      plan->fired = true;
      plan->firedPath = F(f)->name ? F(f)->name : "";
      // Half of what was asked, the rest zeros, as a file that ended there.
      int half = amount / 2;
      int rc = M(f)->xRead(B(f), buffer, half, offset);
      // A short read from below is accepted, since the tail is zeroed here anyway.
      if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ) return rc;
      std::memset(static_cast<char*>(buffer) + half, 0, static_cast<size_t>(amount - half));
      return SQLITE_IOERR_SHORT_READ;
    }
  }
  return M(f)->xRead(B(f), buffer, amount, offset);
}
int Write(sqlite3_file* f, const void* p, int n, sqlite3_int64 o) {
  return M(f)->xWrite(B(f), p, n, o);
}
int Truncate(sqlite3_file* f, sqlite3_int64 n) { return M(f)->xTruncate(B(f), n); }
int Sync(sqlite3_file* f, int flags) { return M(f)->xSync(B(f), flags); }
int FileSize(sqlite3_file* f, sqlite3_int64* size) {
  if (Hit(F(f)->owner, FaultKind::FileSizeError, &F(f)->owner->plan()->sizes, F(f)->name)) {
    return SQLITE_IOERR_FSTAT;
  }
  return M(f)->xFileSize(B(f), size);
}
int Lock(sqlite3_file* f, int level) { return M(f)->xLock(B(f), level); }
int Unlock(sqlite3_file* f, int level) { return M(f)->xUnlock(B(f), level); }
int CheckReservedLock(sqlite3_file* f, int* out) { return M(f)->xCheckReservedLock(B(f), out); }
int FileControl(sqlite3_file* f, int op, void* arg) {
  return M(f)->xFileControl(B(f), op, arg);
}
int SectorSize(sqlite3_file* f) { return M(f)->xSectorSize(B(f)); }
int DeviceCharacteristics(sqlite3_file* f) { return M(f)->xDeviceCharacteristics(B(f)); }
int ShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
  return M(f)->xShmMap(B(f), page, size, extend, out);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
  return M(f)->xShmLock(B(f), offset, n, flags);
}
void ShmBarrier(sqlite3_file* f) { M(f)->xShmBarrier(B(f)); }
int ShmUnmap(sqlite3_file* f, int del) { return M(f)->xShmUnmap(B(f), del); }
int Fetch(sqlite3_file* f, sqlite3_int64 o, int n, void** out) {
  return M(f)->xFetch(B(f), o, n, out);
}
int Unfetch(sqlite3_file* f, sqlite3_int64 o, void* p) { return M(f)->xUnfetch(B(f), o, p); }

// Version 3 table. Every entry forwards to the lower file except the faulting Read and FileSize.
const sqlite3_io_methods kMethods = {
    3,
    Close,
    Read,
    Write,
    Truncate,
    Sync,
    FileSize,
    Lock,
    Unlock,
    CheckReservedLock,
    FileControl,
    SectorSize,
    DeviceCharacteristics,
    ShmMap,
    ShmLock,
    ShmBarrier,
    ShmUnmap,
    Fetch,
    Unfetch,
};

int Open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* out) {
  FaultVfs* owner = Owner(vfs);
  FaultFile* f = F(file);
  // Stays null on every failure path, so SQLite does not close the wrapper; the lower file is
  // closed at the failure check below instead.
  f->file.pMethods = nullptr;
  f->below = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + kBelowOffset);
  // Zeroing leaves the lower pMethods null unless the lower xOpen sets it, which is what the close
  // on failure tests.
  std::memset(f->below, 0, static_cast<size_t>(owner->below()->szOsFile));
  f->owner = owner;
  f->name = name;
  // SQLite's temporary files arrive with a null name; they are neither counted nor failed.
  if (name != nullptr && Hit(owner, FaultKind::OpenError, &owner->plan()->opens, name)) {
    return SQLITE_CANTOPEN;
  }
  int rc = owner->below()->xOpen(owner->below(), name, f->below, flags, out);
  if (rc != SQLITE_OK) {
    if (f->below->pMethods) f->below->pMethods->xClose(f->below);
    return rc;
  }
  f->file.pMethods = &kMethods;
  return SQLITE_OK;
}

sqlite3_vfs* Below(sqlite3_vfs* vfs) { return Owner(vfs)->below(); }
int Delete(sqlite3_vfs* v, const char* n, int s) { return Below(v)->xDelete(Below(v), n, s); }
int Access(sqlite3_vfs* v, const char* n, int fl, int* out) {
  return Below(v)->xAccess(Below(v), n, fl, out);
}
int FullPathname(sqlite3_vfs* v, const char* n, int size, char* out) {
  return Below(v)->xFullPathname(Below(v), n, size, out);
}
void* DlOpen(sqlite3_vfs* v, const char* n) { return Below(v)->xDlOpen(Below(v), n); }
void DlError(sqlite3_vfs* v, int n, char* out) { Below(v)->xDlError(Below(v), n, out); }
void (*DlSym(sqlite3_vfs* v, void* h, const char* s))(void) {
  return Below(v)->xDlSym(Below(v), h, s);
}
void DlClose(sqlite3_vfs* v, void* h) { Below(v)->xDlClose(Below(v), h); }
int Randomness(sqlite3_vfs* v, int n, char* out) {
  return Below(v)->xRandomness(Below(v), n, out);
}
int Sleep(sqlite3_vfs* v, int us) { return Below(v)->xSleep(Below(v), us); }
int CurrentTime(sqlite3_vfs* v, double* out) { return Below(v)->xCurrentTime(Below(v), out); }
int GetLastError(sqlite3_vfs* v, int n, char* out) {
  return Below(v)->xGetLastError(Below(v), n, out);
}
int CurrentTimeInt64(sqlite3_vfs* v, sqlite3_int64* out) {
  return Below(v)->xCurrentTimeInt64(Below(v), out);
}

}  // namespace

// below_ is whatever VFS was the default at construction.
FaultVfs::FaultVfs(FaultPlan* plan) : plan_(plan), below_(sqlite3_vfs_find(nullptr)) {
  vfs_.iVersion = 2;
  // Room for the wrapper, padded, plus the lower VFS's file.
  vfs_.szOsFile = static_cast<int>(kBelowOffset) + below_->szOsFile;
  vfs_.mxPathname = below_->mxPathname;
  vfs_.zName = "velkest-test-faults";
  vfs_.pAppData = this;
  vfs_.xOpen = Open;
  vfs_.xDelete = Delete;
  vfs_.xAccess = Access;
  vfs_.xFullPathname = FullPathname;
  vfs_.xDlOpen = DlOpen;
  vfs_.xDlError = DlError;
  vfs_.xDlSym = DlSym;
  vfs_.xDlClose = DlClose;
  vfs_.xRandomness = Randomness;
  vfs_.xSleep = Sleep;
  vfs_.xCurrentTime = CurrentTime;
  vfs_.xGetLastError = GetLastError;
  vfs_.xCurrentTimeInt64 = CurrentTimeInt64;
  // The second argument 1 makes this VFS the default.
  sqlite3_vfs_register(&vfs_, 1);
}

FaultVfs::~FaultVfs() {
  sqlite3_vfs_unregister(&vfs_);
  // Registering the saved VFS again with 1 makes it the default once more.
  sqlite3_vfs_register(below_, 1);
}
