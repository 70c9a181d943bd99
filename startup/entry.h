// The outermost layer: brings the runtime up, runs the estimator between the two
// server-log lines, and turns the outcome into the exit status.
//
// Exit status: 0 after a completed run (failed databases included); 1 when the run
// itself failed (its input could not be opened or searched, a data file was not read
// whole, output could not be written, memory ran out); 128 + the signal when SIGINT or
// SIGTERM interrupted it; the runtime's value when it cannot start; -1 when the runtime
// refuses the task or its log lines.
#pragma once

#include <cstdint>

#include "run/run.h"

int VelkestMain(int argc, char** argv);
// The estimator as a runtime task: the start line, one run, the shutdown line.
uint32_t EstimatorMain(void* context, Run& run, int argc, char** argv);
