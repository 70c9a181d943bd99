// The banner, the usage text, the version line and the completion line of velkest's
// console and report; the cluster's report prints the same banner.
#pragma once

#include "output/report_output.h"
#include "run/run.h"

// The title and rights in the report; on the console too, with the report file's name,
// when the report goes to a file (reportFilePath not null); and the data file's name
// when one is written (dataFilePath not null).
void PrintBanner(ReportOutput& out, const char* reportFilePath, const char* dataFilePath);
// The same for a run, from its open files.
void PrintBanner(Run& run);
void PrintUsage(Run& run);
// --version: the program's name and version on the console.
void PrintVersion(Run& run);
void PrintCompletion(Run& run);
