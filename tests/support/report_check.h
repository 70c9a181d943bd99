// Shared steps of the report writers' tests: validating a JSON report with the schema
// validator and reading back its values.
#pragma once

#include <map>
#include <string>

#include "report/report_figures.h"

struct CheckedJson {
  bool valid = false;
  std::string error;                          // the validator's message when not valid
  std::map<std::string, std::string> values;  // "totals.attachments" -> "60"
};

// Validates the JSON file at path against docs/velkest-report.schema.json with Debian's
// python3-jsonschema, and reads its values back (strings as JSON literals, ASCII-escaped).
CheckedJson CheckJsonFile(const std::string& path);
