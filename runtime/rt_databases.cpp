// Opening, classifying, sizing and closing databases and directories.
#include <sys/stat.h>

#include <cerrno>
#include <limits>

#include "runtime/rt.h"
#include "runtime/rt_paths.h"
#include "runtime/rt_state.h"

namespace {

// A directory yields a class-2 handle; anything else must open as a ZDX database.
RtStatus OpenPath(const char* path, bool allowDirectory, RtHandle* handle) {
  // Clearing the output first means that every failure below, including the not-initialised one,
  // leaves a zero handle whenever a pointer was given.
  if (handle) *handle = 0;
  if (!rt::State().initialised) return RT_ERR_NOT_INITIALISED;
  if (handle == nullptr) return RT_ERR_BAD_ARGUMENT;
  std::string resolved;
  if (RtStatus s = rt::ResolveDatabasePath(path, &resolved)) return s;

  struct stat st {};
  // When stat fails, as it does for a missing file, the path is not treated as a directory and
  // falls through to the database open, so that open reports the error.
  if (stat(resolved.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    // RtDbOpenEx passes false here, so only RtDbOpen hands out directory handles.
    if (!allowDirectory) return RT_ERR_IS_DIRECTORY;
    *handle = rt::AddHandle(rt::DirectoryObject{resolved});
    return 0;
  }
  std::shared_ptr<rt::ZdxDatabase> db;
  if (RtStatus s = rt::ZdxDatabase::Open(resolved, rt::State().vfs.name(), &db)) return s;
  *handle = rt::AddHandle(rt::DatabaseObject{std::move(db)});
  return 0;
}

// Rounds down and clamps: 1023 bytes give 0 and 2048 give 2, and a quotient above the uint32_t
// range becomes its maximum rather than wrapping.
uint32_t Kilobytes(uint64_t bytes) {
  uint64_t kb = bytes / 1024;
  return kb > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                   : static_cast<uint32_t>(kb);
}

}  // namespace

RtStatus RtDbOpen(const char* path, RtHandle* handle) { return OpenPath(path, true, handle); }

// The uint16_t argument is ignored, and directories are refused.
RtStatus RtDbOpenEx(const char* path, uint16_t, RtHandle* handle) {
  return OpenPath(path, false, handle);
}

RtStatus RtDbClass(RtHandle handle, uint16_t* dbClass) {
  if (dbClass) *dbClass = 0;
  if (!rt::State().initialised) return RT_ERR_NOT_INITIALISED;
  if (dbClass == nullptr) return RT_ERR_BAD_ARGUMENT;
  // The directory kind is tested first; a handle that is neither kind, such as a note or formula
  // handle, gives RT_ERR_BAD_HANDLE.
  if (rt::Find<rt::DirectoryObject>(handle)) {
    *dbClass = RT_CLASS_DIRECTORY;
  } else if (rt::Find<rt::DatabaseObject>(handle)) {
    *dbClass = RT_CLASS_DATABASE;
  } else {
    return RT_ERR_BAD_HANDLE;
  }
  return 0;
}

RtStatus RtDbClose(RtHandle handle) {
  if (!rt::State().initialised) return RT_ERR_NOT_INITIALISED;
  // Only directory and database handles close here; note handles go through RtNoteClose and
  // formulas through RtMemFree.
  if (!rt::Find<rt::DirectoryObject>(handle) && !rt::Find<rt::DatabaseObject>(handle)) {
    return RT_ERR_BAD_HANDLE;
  }
  // Notes still open keep the connection alive until they are closed.
  rt::Tables().handles.Remove(handle);
  return 0;
}

RtStatus RtDbSize(const char* path, RtDbInfo* info) {
  if (info) *info = RtDbInfo{};
  if (!rt::State().initialised) return RT_ERR_NOT_INITIALISED;
  if (info == nullptr) return RT_ERR_BAD_ARGUMENT;
  std::string resolved;
  if (RtStatus s = rt::ResolveDatabasePath(path, &resolved)) return s;

  // The scan asks for the size of the database it has open: use that connection.
  std::shared_ptr<rt::ZdxDatabase> db;
  // The comparison uses resolved paths, so two spellings of one path share a connection; the !db
  // test keeps the first open match.
  rt::Tables().handles.ForEach([&](RtHandle, const rt::HandleObject& object) {
    const auto* open = std::get_if<rt::DatabaseObject>(&object);
    if (!db && open && open->db->path() == resolved) db = open->db;
  });
  // With no open match, a connection of its own is opened for this call.
  if (!db) {
    if (RtStatus s = rt::ZdxDatabase::Open(resolved, rt::State().vfs.name(), &db)) return s;
  }
  uint64_t fileBytes = 0;
  if (RtStatus s = db->FileBytes(&fileBytes)) return s;
  uint64_t sparse = 0;
  if (RtStatus s = db->SparseBytes(&sparse)) return s;
  info->fileKb = Kilobytes(fileBytes);
  info->sparseKb = Kilobytes(sparse);
  // Bytes are summed before dividing: 600 file bytes plus 600 sparse bytes give 1 KB, although
  // each part alone rounds to 0.
  info->sizeKb = Kilobytes(fileBytes + sparse);
  // A database imported from one mailbox stands for the mailbox's size on disk.
  bool oneMailbox = false;
  uint64_t mailboxBytes = 0;
  if (RtStatus s = db->MailboxBytes(&oneMailbox, &mailboxBytes)) return s;
  info->flags = 0;
  if (oneMailbox) {
    // The mailbox size replaces the summed size, while fileKb and sparseKb stay as computed.
    info->sizeKb = Kilobytes(mailboxBytes);
    info->flags = RT_DB_MAILBOX;
  }
  return 0;
}
