// RtSearch: the directory search (every ZDX file below a directory) and the note
// search of a database (notes matching a compiled formula). Callbacks run on the
// caller's thread; their results are ignored, so a search always runs to its end.
#include <cstring>
#include <memory>

#include "runtime/directory_search.h"
#include "runtime/rt.h"
#include "runtime/rt_paths.h"
#include "runtime/rt_state.h"
#include "runtime/summary_buffer.h"

namespace {

// A match record followed by its summary buffer, in memory aligned for the record.
class MatchBuffer {
 public:
  explicit MatchBuffer(const std::string& summary)
      : words_((offsetof(RtSearchMatch, summary) + summary.size() + 7) / 8),
        storage_(new uint64_t[words_]()) {
    std::memcpy(bytes() + offsetof(RtSearchMatch, summary), summary.data(), summary.size());
  }
  RtSearchMatch* match() { return reinterpret_cast<RtSearchMatch*>(storage_.get()); }

 private:
  unsigned char* bytes() { return reinterpret_cast<unsigned char*>(storage_.get()); }
  size_t words_;
  std::unique_ptr<uint64_t[]> storage_;
};

RtStatus SearchDirectory(RtHandle handle, const std::string& root, RtSearchCallback callback,
                         void* context) {
  std::vector<std::string> found;
  if (RtStatus s = rt::ListDatabases(root, &found)) return s;
  std::string dataDirectory;
  if (rt::DataDirectory(&dataDirectory) != 0) dataDirectory.clear();  // all absolute
  uint32_t index = 0;
  for (const std::string& relative : found) {
    std::string path = rt::DatabasePathValue(root, relative, dataDirectory);
    MatchBuffer buffer(rt::EncodeSummary({{"$Path", path}}));
    RtSearchMatch* match = buffer.match();
    match->searchHandle = handle;
    match->matchIndex = index++;
    match->matchCount = static_cast<uint32_t>(found.size());
    callback(context, match);
  }
  return 0;
}

RtStatus SearchNotes(RtHandle handle, const std::shared_ptr<rt::ZdxDatabase>& db,
                     RtSearchCallback callback, void* context) {
  if (RtStatus s = db->BeginNoteSearch()) return s;
  MatchBuffer buffer(rt::EncodeSummary({}));
  RtSearchMatch* match = buffer.match();
  match->searchHandle = handle;
  uint32_t index = 0;
  uint32_t noteId = 0;
  uint16_t noteClass = 0;
  RtStatus status = 0;
  while (db->NextMatch(&noteId, &noteClass, &status)) {
    match->matchIndex = index++;
    match->noteId = noteId;
    match->noteClass = noteClass;
    callback(context, match);
    // A callback that closed the database has ended the search.
    if (!rt::Find<rt::DatabaseObject>(handle)) {
      status = RT_ERR_BAD_HANDLE;
      break;
    }
  }
  db->EndNoteSearch();
  return status;
}

}  // namespace

RtStatus RtSearch(RtHandle handle, RtFormula formula, uint16_t, uint16_t,
                  RtSearchCallback callback, void* context) {
  if (!rt::State().initialised) return RT_ERR_NOT_INITIALISED;
  if (callback == nullptr) return RT_ERR_BAD_ARGUMENT;
  if (const auto* dir = rt::Find<rt::DirectoryObject>(handle)) {
    std::string root = dir->path;  // the handle may be closed by the callback
    return SearchDirectory(handle, root, callback, context);
  }
  const auto* database = rt::Find<rt::DatabaseObject>(handle);
  if (database == nullptr) return RT_ERR_BAD_HANDLE;
  if (formula == 0) return RT_ERR_FORMULA;
  if (!rt::Find<rt::FormulaObject>(formula)) return RT_ERR_BAD_HANDLE;
  std::shared_ptr<rt::ZdxDatabase> db = database->db;  // alive for the whole search
  return SearchNotes(handle, db, callback, context);
}
