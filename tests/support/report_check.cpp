// Schema validation of JSON reports through an independent parser and validator.
#include "tests/support/report_check.h"

#include <sstream>

#include "tests/support/run_binary.h"

CheckedJson CheckJsonFile(const std::string& path) {
  RunSpec spec;
  spec.args = {std::string(VELKEST_SOURCE_DIR) + "/tests/htmljson/validate_report.py",
               std::string(VELKEST_SOURCE_DIR) + "/docs/velkest-report.schema.json", path};
  const RunResult result = RunProgram("/usr/bin/python3", spec);
  CheckedJson checked;
  // Validity rests only on the validator's exit status, while its standard error is kept whatever
  // the outcome.
  checked.valid = result.exitCode == 0;
  checked.error = result.err;
  // Each output line of the form key=value becomes one entry, split at its first '=' so a value
  // may itself hold '='; lines without '=' are skipped, and a repeated key keeps its last value.
  std::istringstream lines(result.out);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t equals = line.find('=');
    if (equals != std::string::npos)
      checked.values[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return checked;
}
