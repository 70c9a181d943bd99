// Finding and opening the databases of a scanning run: the path walk (directory or
// single database), the directory search callback, the list walk of -i.
#pragma once

#include <cstdint>

#include "startup/run_options.h"

enum class PathWalkResult { EarlyEnd, Directory, SingleDatabase };

// Opens and classifies the input path (options.databasePath holds it as typed);
// writes HEADR; for a directory resets the run totals and searches it, for a single
// database scans it. *status receives the status the driver keeps.
PathWalkResult RunPathWalk(RunOptions& options, const char* inputPath, uint32_t* status);

RtStatus OnDirectoryEntry(void* context, const RtSearchMatch* match);
uint32_t OpenAndScanDatabase(RunOptions& options);
// Walks gRunFiles.listFile; returns 0.
uint32_t RunListWalk(RunOptions& options);
