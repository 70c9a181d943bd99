// Database discovery: the path walk (directory or single database), the directory
// search callback and the list walk of -i. Discovery only produces jobs, one per
// database, in walk order; the walk engine (scan/walk_pipeline.h) runs them on worker
// threads when the runtime allows databases to be opened side by side, and tells them.
#include "scan/discovery.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <thread>

#include "runtime/rt.h"
#include "scan/database_count.h"
#include "scan/database_job.h"
#include "scan/walk_pipeline.h"

namespace {

constexpr size_t kDirectoryPathSize = 4096;

// The workers of a walk: several when the run has threads and the runtime can open
// databases on several at once; none otherwise (the walk is then made on this thread).
uint32_t WalkWorkers(const Run& run) {
  return run.settings.threads > 1 && RtConcurrentDatabases() ? run.settings.threads : 0;
}

// The directory walk: the search hands out databases on the delivering thread.
struct DirectoryWalk {
  Run& run;
  WalkPipeline& pipeline;
  char path[kDirectoryPathSize] = {};
};

RtStatus onDirectoryEntry(void* context, const RtSearchMatch* match) {
  DirectoryWalk& walk = *static_cast<DirectoryWalk*>(context);
  uint32_t found = RtSummaryValue(match->summary, "$Path", walk.path, sizeof walk.path);
  if (found == 0) return 0;
  // The search has found every database before it hands out the first: the progress
  // line can say "N of M" without a walk of its own.
  if (match->matchIndex == 0) walk.run.sinks.databasesExpected(match->matchCount);
  if (found - 1 > TEXT_MAX) {
    // Refused like a database that does not open, rather than cut into the path of some
    // other file.
    const char* shown = found > sizeof walk.path ? "(path longer than 4095 bytes)" : walk.path;
    walk.pipeline.add(std::make_unique<RefusedDatabaseJob>(shown, RT_ERR_PATH_TOO_LONG, true));
    return 0;
  }
  // An interrupted walk passes over the databases left; the driver ends the run.
  if (RtInterruptRequested()) return 0;
  walk.pipeline.add(std::make_unique<DatabaseJob>(walk.path));
  return 0;
}

// The data directory as an absolute path; " " (a blank field) when it cannot be had.
std::string DataDirectoryText() {
  char directory[kDirectoryPathSize] = {};
  return RtDataDirectory(directory, sizeof directory) == 0 ? std::string(directory) : " ";
}

// A file named on the command line (relative to the current directory), made absolute.
std::string AbsolutePathText(const char* name) {
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(name, ec);
  return ec ? std::string(name) : absolute.lexically_normal().string();
}

// Reads the -i list, one database path per line up to the first empty line, and hands
// each path to `database`, a path that does not fit to `refused`; stops when the run is
// interrupted.
template <typename Database, typename Refused>
void ReadList(FILE* list, Database database, Refused refused) {
  char line[TEXT_CAPACITY];
  while (!RtInterruptRequested()) {
    std::memset(line, 0, sizeof line);
    if (std::fgets(line, sizeof line, list) == nullptr) break;
    size_t length = std::strlen(line);
    if (length < 2) break;

    bool complete = line[length - 1] == '\n';
    if (!complete && length == sizeof line - 1) {
      int next = std::fgetc(list);
      if (next != EOF && next != '\n') {
        // A path that does not fit: skip the rest of its line and count it as failed.
        while (next != EOF && next != '\n') next = std::fgetc(list);
        refused(line);
        continue;
      }
    }
    if (complete) line[--length] = '\0';
    // A list written on a system that ends lines with CR LF keeps no stray CR.
    if (complete && length > 0 && line[length - 1] == '\r') line[--length] = '\0';
    database(line);
  }
}

// The list walk with workers. The list is read on a thread of its own: a list read from
// a pipe may keep the reader waiting for its next line while the databases already named
// are to be told. False when that thread could not be started (nothing was read).
// The job of a listed path: what `other` makes of it, or the database at that path.
std::unique_ptr<WalkJob> ListedJob(const ListedJobMaker& other, const char* path) {
  if (other) {
    if (std::unique_ptr<WalkJob> job = other(path)) return job;
  }
  return std::make_unique<DatabaseJob>(path);
}

bool ListWalkWithReader(WalkPipeline& pipeline, FILE* list, const ListedJobMaker& other) {
  std::thread reader;
  try {
    reader = std::thread([&pipeline, list, &other] {
      ReadList(
          list, [&](const char* path) { pipeline.addFromProducer(ListedJob(other, path)); },
          [&](const char* path) {
            pipeline.addFromProducer(
                std::make_unique<RefusedDatabaseJob>(path, RT_ERR_PATH_TOO_LONG, false));
          });
      pipeline.endWalk();
    });
  } catch (const std::exception&) {
    return false;  // refused (no threads or no memory left)
  }
  // Should telling throw (memory ran out), the reader is stopped and waited for.
  struct JoinReader {
    WalkPipeline& pipeline;
    std::thread& reader;
    ~JoinReader() {
      pipeline.stop();
      reader.join();
    }
  } joinReader{pipeline, reader};
  pipeline.deliverAll();
  return true;
}

}  // namespace

PathWalkResult RunPathWalk(Run& run, const char* inputPath, uint32_t* status) {
  SinkList& sinks = run.sinks;
  char path[TEXT_CAPACITY];
  RtStatus rt = RtPathConstruct(nullptr, nullptr, inputPath, path, sizeof path);
  *status = rt;
  if (rt != 0) {
    sinks.inputFailed("use the input path", inputPath, rt);
    return PathWalkResult::EarlyEnd;
  }
  RtHandle directory = 0;
  rt = RtDbOpen(path, &directory);
  *status = rt;
  if (rt != 0) {
    sinks.inputFailed("open", path, rt);
    return PathWalkResult::EarlyEnd;
  }
  uint16_t dbClass = 0;
  rt = RtDbClass(directory, &dbClass);
  *status = rt;
  if (rt != 0) {
    RtDbClose(directory);
    sinks.inputFailed("classify", path, rt);
    return PathWalkResult::EarlyEnd;
  }
  // The data file's header names what was scanned, so merged files trace back to their
  // servers: the empty path is the data directory.
  std::string scanned = path;
  if (path[0] == '\0') {
    std::snprintf(path, sizeof path, " ");
    scanned = DataDirectoryText();
  }
  const RunHeader header{scanned.c_str(), 0, run.settings.percent, run.settings.flags};

  if (dbClass == RT_CLASS_DIRECTORY) {
    sinks.runStart(RunStart{RunMode::Directory, path, path});
    sinks.header(header);
    {
      WalkPipeline pipeline(run, WalkWorkers(run));
      DirectoryWalk walk{run, pipeline};
      rt = RtSearch(directory, 0, RT_SEARCH_DIRECTORY, RT_SEARCH_DATABASE_FILES,
                    onDirectoryEntry, &walk);
      pipeline.endWalk();
      pipeline.deliverAll();
    }
    RtDbClose(directory);
    *status = rt;
    if (rt != 0) {
      sinks.inputFailed("search the directory", path, rt);
      return PathWalkResult::EarlyEnd;
    }
    return PathWalkResult::Directory;
  }

  RtDbClose(directory);
  sinks.runStart(RunStart{RunMode::SingleDatabase, path, path});
  sinks.header(header);
  sinks.databasesExpected(1);
  // A single database is walked on this thread: there is nothing to do side by side.
  RtStatus result = 0;
  WalkPipeline pipeline(run, 0);
  pipeline.add(std::make_unique<DatabaseJob>(path, &result));
  *status = result;
  return PathWalkResult::SingleDatabase;
}

uint32_t RunListWalk(Run& run, const ListedJobMaker& other) {
  run.sinks.runStart(RunStart{RunMode::List, run.files.listPath, " "});
  const std::string listPath = AbsolutePathText(run.files.listPath);
  run.sinks.header(RunHeader{listPath.c_str(), 0, run.settings.percent, run.settings.flags});
  FILE* list = run.files.listFile;
  // Counting the list costs a read of it: only for a sink that wants the number.
  if (run.sinks.takesProgress()) run.sinks.databasesExpected(CountListedDatabases(list));
  WalkPipeline pipeline(run, WalkWorkers(run));
  if (pipeline.workers() > 0 && ListWalkWithReader(pipeline, list, other)) return 0;
  ReadList(
      list, [&](const char* path) { pipeline.add(ListedJob(other, path)); },
      [&](const char* path) {
        pipeline.add(std::make_unique<RefusedDatabaseJob>(path, RT_ERR_PATH_TOO_LONG, false));
      });
  pipeline.endWalk();
  pipeline.deliverAll();
  return 0;
}
