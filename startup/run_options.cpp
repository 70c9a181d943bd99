// RunOptions reset.
#include "startup/run_options.h"

#include <cstring>

// Every byte goes to zero: both texts empty, and numbers, flags and handles 0.
void resetRunOptions(RunOptions& options) { std::memset(&options, 0, sizeof options); }
