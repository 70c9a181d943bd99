// The outermost layer: brings the runtime up, runs the estimator as a runtime task
// between the two server-log lines, and turns the outcome into the exit status.
//
// Exit status: 0 after a completed run (failed databases included); 1 when the run
// itself failed (its input could not be opened or searched, or output could not be
// written); the runtime's value when it cannot start; -1 when the runtime refuses the
// task or its log lines.
#pragma once

#include <cstdint>

int VelkestMain(int argc, char** argv);
uint32_t RunTask(int argc, char** argv);
uint32_t EstimatorMain(void* context, int argc, char** argv);
// Prints a runtime status text on the console with a blank line before and after.
void ShowStatusText(const char* text);
