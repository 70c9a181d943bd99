// Database discovery: the path walk (directory or single database), the directory
// search callback, opening each database for its scan, and the list walk of -i. With
// more than one thread the directory and list walks hand their databases to a
// DatabasePipeline, which scans them side by side and tells them in walk order.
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
#include "scan/database_pipeline.h"
#include "scan/scan_database.h"

namespace {

constexpr size_t kDirectoryPathSize = 4096;

// One walk over the databases of a run.
struct Walk {
  explicit Walk(Run& r) : run(r), sampling(r.settings.percent) {}
  Run& run;
  SamplingGenerator sampling;  // draws in walk order, whatever the databases hold
  char path[kDirectoryPathSize] = {};
  // The parallel walk's engine; null for the serial walk.
  std::unique_ptr<DatabasePipeline> pipeline;
};

// The pipeline of a walk run with several threads, when it got workers; null otherwise
// (one thread, or none could be started): the walk is then serial.
std::unique_ptr<DatabasePipeline> PipelineFor(Run& run) {
  if (run.settings.threads <= 1 || !RtConcurrentDatabases()) return nullptr;
  auto pipeline = std::make_unique<DatabasePipeline>(run, run.settings.threads);
  if (pipeline->workers() == 0) return nullptr;
  return pipeline;
}

uint32_t openAndScanDatabase(Walk& walk, const char* path) {
  // An interrupted walk passes over the databases left; the driver ends the run.
  if (RtInterruptRequested()) return 0;
  uint32_t result = 0;
  RtHandle database = 0;
  RtStatus status = RtDbOpenEx(path, RT_OPEN_SCAN, &database);
  if (status != 0) {
    walk.run.sinks.databaseFailed(path, status & RT_ERROR_MASK);
    result = status;
  } else {
    DatabaseFindings found;
    DatabaseScan scan{walk.run.settings, &walk.run.progress, path, database, found};
    result = scanDatabase(walk.run, walk.sampling, scan);
  }
  if (database != 0) RtDbClose(database);
  walk.run.progress.databaseDone();
  return result;
}

RtStatus onDirectoryEntry(void* context, const RtSearchMatch* match) {
  Walk& walk = *static_cast<Walk*>(context);
  uint32_t found = RtSummaryValue(match->summary, "$Path", walk.path, sizeof walk.path);
  if (found == 0) return 0;
  // The search has found every database before it hands out the first: the progress
  // line can say "N of M" without a walk of its own.
  if (match->matchIndex == 0 && walk.run.progress.active())
    walk.run.progress.databasesTotal(match->matchCount);
  if (found - 1 > TEXT_MAX) {
    // Refused like a database that does not open, rather than cut into the path of some
    // other file.
    const char* shown = found > sizeof walk.path ? "(path longer than 4095 bytes)" : walk.path;
    if (walk.pipeline) {
      walk.pipeline->makeRoom();
      walk.pipeline->addRefused(shown, RT_ERR_PATH_TOO_LONG, true);
      walk.pipeline->deliverReady();
    } else {
      walk.run.sinks.databaseFailed(shown, RT_ERR_PATH_TOO_LONG);
    }
    return 0;
  }
  if (walk.pipeline) {
    // The search runs on this thread, which also tells: it makes room by telling, and
    // tells what is done between the databases it hands out.
    if (RtInterruptRequested()) return 0;
    walk.pipeline->makeRoom();
    walk.pipeline->add(walk.path);
    walk.pipeline->deliverReady();
    return 0;
  }
  openAndScanDatabase(walk, walk.path);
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

// The parallel list walk. The list is read on a thread of its own: a list read from a
// pipe may keep the reader waiting for its next line while the databases already named
// are to be told. False when that thread could not be started (nothing was read).
bool ParallelListWalk(DatabasePipeline& pipeline, FILE* list) {
  std::thread reader;
  try {
    reader = std::thread([&pipeline, list] {
      ReadList(
          list, [&](const char* path) { pipeline.add(path); },
          [&](const char* path) { pipeline.addRefused(path, RT_ERR_PATH_TOO_LONG, false); });
      pipeline.endWalk();
    });
  } catch (const std::exception&) {
    return false;  // refused (no threads or no memory left)
  }
  // Should telling throw (memory ran out), the reader is stopped and waited for.
  struct JoinReader {
    DatabasePipeline& pipeline;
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
  sinks.header(RunHeader{scanned.c_str(), 0, run.settings.percent, run.settings.flags});

  Walk walk(run);
  if (dbClass == RT_CLASS_DIRECTORY) {
    sinks.runStart(RunStart{RunMode::Directory, path, path});
    walk.pipeline = PipelineFor(run);
    rt = RtSearch(directory, 0, RT_SEARCH_DIRECTORY, RT_SEARCH_DATABASE_FILES, onDirectoryEntry,
                  &walk);
    if (walk.pipeline) {
      walk.pipeline->endWalk();
      walk.pipeline->deliverAll();
      walk.pipeline.reset();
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
  if (run.progress.active()) run.progress.databasesTotal(1);
  *status = openAndScanDatabase(walk, path);
  return PathWalkResult::SingleDatabase;
}

uint32_t RunListWalk(Run& run) {
  run.sinks.runStart(RunStart{RunMode::List, run.files.listPath, " "});
  const std::string listPath = AbsolutePathText(run.files.listPath);
  run.sinks.header(RunHeader{listPath.c_str(), 0, run.settings.percent, run.settings.flags});
  Walk walk(run);
  FILE* list = run.files.listFile;
  if (run.progress.active()) run.progress.databasesTotal(CountListedDatabases(list));
  if (std::unique_ptr<DatabasePipeline> pipeline = PipelineFor(run)) {
    if (ParallelListWalk(*pipeline, list)) return 0;
  }
  ReadList(
      list, [&](const char* path) { openAndScanDatabase(walk, path); },
      [&](const char* path) { run.sinks.databaseFailed(path, RT_ERR_PATH_TOO_LONG); });
  return 0;
}
