// RunEstimator, the driver of one run: parses the command line into RunOptions and the
// run's files (opening them as they are met), prints the banner, runs exactly one mode
// (list, analyzer, directory, single database), prints the closing reports, writes the
// data file's header and footer, closes everything.
//
// Returns the status of the last runtime call it kept; its only consumer is the
// shutdown log line. Failures the user must see in the exit status are recorded in
// gRunOutcome.
#pragma once

#include <cstdint>

uint32_t RunEstimator(int argc, char** argv);

// Banner, usage text and the completion line.
void PrintBanner();
void PrintUsage();
void PrintCompletion();
