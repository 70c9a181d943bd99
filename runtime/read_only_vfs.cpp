// ReadOnlyVfs: a forwarding SQLite VFS that cannot create, write or delete files.
#include "runtime/read_only_vfs.h"

#include <cstddef>
#include <cstring>
#include <string>

namespace rt {
namespace {

// What the layer keeps of an open file; the file of the VFS below follows it.
struct GuardedFile {
  sqlite3_file file;    // our methods
  sqlite3_file* below;  // the same file as the VFS below opened it
  sqlite3_vfs* vfsBelow;
  const char* name;   // valid until xClose (SQLite's promise to every VFS)
  bool databaseFile;  // a main database (not a journal, log or temporary file)
  bool shmChecked;    // the -shm was found to exist before it was first mapped
};

constexpr size_t kBelowOffset = (sizeof(GuardedFile) + 7) & ~size_t{7};

sqlite3_vfs* Below(sqlite3_vfs* vfs) { return static_cast<sqlite3_vfs*>(vfs->pAppData); }
GuardedFile* Guarded(sqlite3_file* file) { return reinterpret_cast<GuardedFile*>(file); }
sqlite3_file* BelowFile(sqlite3_file* file) { return Guarded(file)->below; }
const sqlite3_io_methods* M(sqlite3_file* file) { return BelowFile(file)->pMethods; }

int Close(sqlite3_file* file) {
  sqlite3_file* below = BelowFile(file);
  return below->pMethods ? below->pMethods->xClose(below) : SQLITE_OK;
}

int Read(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
  int rc = M(file)->xRead(BelowFile(file), buffer, amount, offset);
  // SQLite only asks for pages the file held when the read began; zeros in their
  // place would be read as data. (A code of the read-error family: SQLite passes it on
  // as it is, where it turns some others into "corrupt", which a reader may read
  // around.)
  if (rc == SQLITE_IOERR_SHORT_READ && Guarded(file)->databaseFile) {
    return SQLITE_IOERR_READ;
  }
  return rc;
}

int Write(sqlite3_file*, const void*, int, sqlite3_int64) { return SQLITE_READONLY; }
int Truncate(sqlite3_file*, sqlite3_int64) { return SQLITE_READONLY; }
int Sync(sqlite3_file* file, int flags) { return M(file)->xSync(BelowFile(file), flags); }
int FileSize(sqlite3_file* file, sqlite3_int64* size) {
  return M(file)->xFileSize(BelowFile(file), size);
}
int Lock(sqlite3_file* file, int level) { return M(file)->xLock(BelowFile(file), level); }
int Unlock(sqlite3_file* file, int level) { return M(file)->xUnlock(BelowFile(file), level); }
int CheckReservedLock(sqlite3_file* file, int* out) {
  return M(file)->xCheckReservedLock(BelowFile(file), out);
}
int FileControl(sqlite3_file* file, int op, void* arg) {
  return M(file)->xFileControl(BelowFile(file), op, arg);
}
int SectorSize(sqlite3_file* file) { return M(file)->xSectorSize(BelowFile(file)); }
int DeviceCharacteristics(sqlite3_file* file) {
  return M(file)->xDeviceCharacteristics(BelowFile(file));
}

int ShmMap(sqlite3_file* file, int page, int pageSize, int extend, void volatile** out) {
  *out = nullptr;
  if (M(file)->iVersion < 2 || M(file)->xShmMap == nullptr) return SQLITE_IOERR_SHMMAP;
  GuardedFile* g = Guarded(file);
  if (!g->shmChecked) {
    // The VFS below would create a missing -shm. Without one no writer is connected;
    // the caller decides again how to read the file.
    std::string shm = std::string(g->name) + "-shm";
    int exists = 0;
    int rc = g->vfsBelow->xAccess(g->vfsBelow, shm.c_str(), SQLITE_ACCESS_EXISTS, &exists);
    if (rc != SQLITE_OK) return rc;
    if (!exists) return SQLITE_CANTOPEN;
    g->shmChecked = true;
  }
  return M(file)->xShmMap(BelowFile(file), page, pageSize, extend, out);
}
int ShmLock(sqlite3_file* file, int offset, int n, int flags) {
  return M(file)->xShmLock(BelowFile(file), offset, n, flags);
}
void ShmBarrier(sqlite3_file* file) { M(file)->xShmBarrier(BelowFile(file)); }
int ShmUnmap(sqlite3_file* file, int) {
  // Never delete the -shm: it belongs to the server's connections.
  return M(file)->xShmUnmap(BelowFile(file), 0);
}
int Fetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** out) {
  *out = nullptr;
  if (M(file)->iVersion < 3 || M(file)->xFetch == nullptr) return SQLITE_OK;
  return M(file)->xFetch(BelowFile(file), offset, amount, out);
}
int Unfetch(sqlite3_file* file, sqlite3_int64 offset, void* p) {
  if (M(file)->iVersion < 3 || M(file)->xUnfetch == nullptr) return SQLITE_OK;
  return M(file)->xUnfetch(BelowFile(file), offset, p);
}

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

int Open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags,
         int* outFlags) {
  sqlite3_vfs* below = Below(vfs);
  GuardedFile* g = Guarded(file);
  g->file.pMethods = nullptr;
  g->below = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + kBelowOffset);
  std::memset(g->below, 0, static_cast<size_t>(below->szOsFile));
  g->vfsBelow = below;
  g->name = name;
  g->databaseFile = (flags & SQLITE_OPEN_MAIN_DB) != 0;
  g->shmChecked = false;
  // Files beside the database open only when they exist; temporary files (sorting,
  // in the temporary directory) are made as SQLite needs them.
  constexpr int kBeside = SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_WAL |
                          SQLITE_OPEN_SUPER_JOURNAL;
  if (flags & kBeside) flags &= ~(SQLITE_OPEN_CREATE | SQLITE_OPEN_EXCLUSIVE);
  int rc = below->xOpen(below, name, g->below, flags, outFlags);
  if (rc != SQLITE_OK) {
    if (g->below->pMethods != nullptr) g->below->pMethods->xClose(g->below);
    return rc;
  }
  g->file.pMethods = &kMethods;
  return SQLITE_OK;
}

int Delete(sqlite3_vfs*, const char*, int) { return SQLITE_IOERR_DELETE; }
int Access(sqlite3_vfs* vfs, const char* name, int flags, int* out) {
  return Below(vfs)->xAccess(Below(vfs), name, flags, out);
}
int FullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out) {
  return Below(vfs)->xFullPathname(Below(vfs), name, size, out);
}
void* DlOpen(sqlite3_vfs* vfs, const char* name) {
  return Below(vfs)->xDlOpen(Below(vfs), name);
}
void DlError(sqlite3_vfs* vfs, int size, char* out) {
  Below(vfs)->xDlError(Below(vfs), size, out);
}
void (*DlSym(sqlite3_vfs* vfs, void* handle, const char* symbol))(void) {
  return Below(vfs)->xDlSym(Below(vfs), handle, symbol);
}
void DlClose(sqlite3_vfs* vfs, void* handle) { Below(vfs)->xDlClose(Below(vfs), handle); }
int Randomness(sqlite3_vfs* vfs, int size, char* out) {
  return Below(vfs)->xRandomness(Below(vfs), size, out);
}
int Sleep(sqlite3_vfs* vfs, int microseconds) {
  return Below(vfs)->xSleep(Below(vfs), microseconds);
}
int CurrentTime(sqlite3_vfs* vfs, double* out) {
  return Below(vfs)->xCurrentTime(Below(vfs), out);
}
int GetLastError(sqlite3_vfs* vfs, int size, char* out) {
  return Below(vfs)->xGetLastError ? Below(vfs)->xGetLastError(Below(vfs), size, out) : 0;
}
int CurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* out) {
  sqlite3_vfs* below = Below(vfs);
  if (below->iVersion >= 2 && below->xCurrentTimeInt64 != nullptr) {
    return below->xCurrentTimeInt64(below, out);
  }
  double days = 0;
  int rc = below->xCurrentTime(below, &days);
  *out = static_cast<sqlite3_int64>(days * 86400000.0);
  return rc;
}

}  // namespace

int ReadOnlyVfs::Register() {
  if (registered_) return SQLITE_OK;
  base_ = sqlite3_vfs_find(nullptr);
  if (base_ == nullptr) return SQLITE_ERROR;
  vfs_ = sqlite3_vfs{};
  vfs_.iVersion = 2;
  vfs_.szOsFile = static_cast<int>(kBelowOffset) + base_->szOsFile;
  vfs_.mxPathname = base_->mxPathname;
  vfs_.zName = name();
  vfs_.pAppData = base_;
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
  int rc = sqlite3_vfs_register(&vfs_, 0);
  registered_ = rc == SQLITE_OK;
  return rc;
}

void ReadOnlyVfs::Unregister() {
  if (!registered_) return;
  sqlite3_vfs_unregister(&vfs_);
  registered_ = false;
}

}  // namespace rt
