// Command-line parsing shared by the zdx subcommands: positional arguments, options
// with a value ("--name value" or "--name=value"), switches, and -h/--help.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

struct ArgSpec {
  std::set<std::string> valueOptions;  // e.g. "--compression"
  std::set<std::string> switches;      // e.g. "--faults"
};

struct ParsedArgs {
  std::vector<std::string> positional;
  std::map<std::string, std::string> values;
  std::set<std::string> switches;
  bool help = false;
};

// Parses args (the words after the subcommand). "--" ends the options. Returns false
// with a message for an unknown option, a missing value or an option given twice.
bool ParseArgs(const std::vector<std::string>& args, const ArgSpec& spec, ParsedArgs* out,
               std::string* error);

// A decimal number of digits only (no sign, no blanks), at most max.
bool ParseUnsigned(const std::string& text, uint64_t max, uint64_t* value);
