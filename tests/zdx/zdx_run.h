// Runs the built zdx binary with just arguments, for the zdx tests.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tests/support/run_binary.h"

inline RunResult Zdx(std::vector<std::string> args) {
  RunSpec spec;
  spec.args = std::move(args);
  return RunZdx(spec);
}
