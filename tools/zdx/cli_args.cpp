// Command-line parsing shared by the zdx subcommands.
#include "tools/zdx/cli_args.h"

// Clears *out, then reads the words once from left to right. On the first error it stops and
// returns false, so *out may hold only the words before that error.
bool ParseArgs(const std::vector<std::string>& args, const ArgSpec& spec, ParsedArgs* out,
               std::string* error) {
  *out = ParsedArgs();
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    // A lone "-", an empty word and every word after "--" count as positional. For example "a -
    // --x" gives the positionals "a" and "-", and then "--x" is read as an option.
    if (optionsEnded || word.size() < 2 || word[0] != '-') {
      out->positional.push_back(word);
      continue;
    }
    if (word == "--") {
      optionsEnded = true;
      continue;
    }
    if (word == "-h" || word == "--help") {
      out->help = true;
      continue;
    }
    std::string name = word;
    std::string value;
    bool inlineValue = false;
    // "--seed=5" splits into the name "--seed" and the value "5". The value may be empty, as in
    // "--seed=". The "=" makes the word an error when its name is a switch.
    if (size_t eq = word.find('='); eq != std::string::npos) {
      name = word.substr(0, eq);
      value = word.substr(eq + 1);
      inlineValue = true;
    }
    if (spec.switches.count(name)) {
      if (inlineValue) {
        *error = "option " + name + " takes no value";
        return false;
      }
      out->switches.insert(name);
      continue;
    }
    if (!spec.valueOptions.count(name)) {
      *error = "unknown option " + name;
      return false;
    }
    if (!inlineValue) {
      if (i + 1 >= args.size()) {
        *error = "option " + name + " needs a value";
        return false;
      }
      // The next word is taken as the value even if it starts with "-". So "--seed --faults" gives
      // --seed the value "--faults".
      value = args[++i];
    }
    // emplace does not replace an existing key, so a second occurrence is an error and is not
    // overwritten. The inline and separate forms count as the same option.
    if (!out->values.emplace(name, value).second) {
      *error = "option " + name + " given twice";
      return false;
    }
  }
  return true;
}

bool ParseUnsigned(const std::string& text, uint64_t max, uint64_t* value) {
  // 20 characters is the most digits a uint64 holds. Leading zeros use up that length, and "007"
  // parses as 7.
  if (text.empty() || text.size() > 20) return false;
  uint64_t result = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    uint64_t digit = static_cast<uint64_t>(c - '0');
    // Tests result * 10 + digit <= max without overflowing. With max 100, "100" passes (10 <=
    // 100/10) but "101" fails (10 > 99/10 = 9).
    if (result > (max - digit) / 10) return false;
    result = result * 10 + digit;
  }
  *value = result;
  return true;
}
