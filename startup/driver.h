// RunEstimator, the driver of one run: parses the command line into the run's settings
// and files, prints the banner (report/banner.h), arranges the sinks for the run's mode,
// runs exactly one source (list, analyzer, directory, single database), ends the run and
// closes its files.
//
// Returns the status of the last runtime call it kept; its only consumer is the
// shutdown log line. Failures the user must see in the exit status are set in
// run.failed.
#pragma once

#include <cstdint>

#include "run/run.h"

uint32_t RunEstimator(Run& run, int argc, char** argv);
