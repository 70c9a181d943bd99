// The server scan, a source: finds the databases (the input path as a directory or a
// single database, or the lines of an -i list), opens each, and tells the run's sinks
// what it finds in them. It counts nothing and prints nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "run/run.h"
#include "scan/walk_job.h"

enum class PathWalkResult { EarlyEnd, Directory, SingleDatabase };

// Opens and classifies the input path as typed; tells the sinks the header, then for
// a directory searches it, for a single database scans it. *status receives the status
// the driver keeps.
PathWalkResult RunPathWalk(Run& run, const char* inputPath, uint32_t* status);

// Walks run.files.listFile, one database path per line; returns 0.
// A listed path may name something other than a database (a mailbox): `other` makes its
// job, or returns null for a path to open as a database. It is called in list order, on
// the thread that reads the list.
using ListedJobMaker = std::function<std::unique_ptr<WalkJob>(const char* path)>;
uint32_t RunListWalk(Run& run, const ListedJobMaker& other = nullptr);
