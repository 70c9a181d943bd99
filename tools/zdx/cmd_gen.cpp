// zdx gen: command line of the synthetic server generator.
#include <cinttypes>
#include <cstdio>

#include "tools/zdx/cli_args.h"
#include "tools/zdx/commands.h"
#include "tools/zdx/exit_codes.h"
#include "tools/zdx/server_generator.h"

namespace {

const char kHelp[] =
    "usage: zdx gen DIR [--databases N] [--attachments M] [--duplicates R] [--seed S]\n"
    "               [--renamed P] [--faults]\n"
    "\n"
    "Generates a synthetic server in DIR (created; must be empty if it exists): N databases\n"
    "(default 10) in folders mail/, apps/, apps/archive/ and a few at the top, holding M\n"
    "attachments in all (default 1000, at most 10000000), several per document. Stored\n"
    "sizes range from under 1 KB to over 1 GB; objects of 1 KB and more are sparse, so the\n"
    "files stay small while database sizes count them in full. R percent of the\n"
    "attachments (default 20) repeat an earlier one, about half from the same database and\n"
    "half from another. The same arguments always give byte-identical databases; S\n"
    "(default 1) picks another server.\n"
    "\n"
    "Every attachment's object carries a content digest: a repeat has the digest of the\n"
    "attachment it repeats. --renamed gives P percent of the repeats (default 0) another\n"
    "file name, as mail does (image001.png, logo.png): same sizes and digest, new name.\n"
    "\n"
    "--faults also writes a damaged note into the first database and a file broken.zdx\n"
    "that is not a ZDX database.\n";

// This cap keeps --databases far below the uint32 range, so the cast further down drops no bits.
constexpr uint64_t kMaxDatabases = 100000;
// The same upper bound the help text states for --attachments.
constexpr uint64_t kMaxAttachments = 10000000;

// An absent option returns true and leaves *value at its default. A present option must be digits
// only, at most max and at least min. For example "--databases 0" gives "--databases needs a whole
// number from 1 to 100000, not '0'".
bool NumberOption(const ParsedArgs& parsed, const char* name, uint64_t min, uint64_t max,
                  uint64_t* value, std::string* error) {
  auto it = parsed.values.find(name);
  if (it == parsed.values.end()) return true;
  if (!ParseUnsigned(it->second, max, value) || *value < min) {
    *error = std::string(name) + " needs a whole number from " + std::to_string(min) + " to " +
             std::to_string(max) + ", not '" + it->second + "'";
    return false;
  }
  return true;
}

}  // namespace

int RunGen(const std::vector<std::string>& args) {
  ArgSpec spec;
  spec.valueOptions = {"--databases", "--attachments", "--duplicates", "--seed", "--renamed"};
  spec.switches = {"--faults"};
  ParsedArgs parsed;
  std::string error;
  if (!ParseArgs(args, spec, &parsed, &error)) return UsageError("gen", error);
  if (parsed.help) {
    std::fputs(kHelp, stdout);
    return kExitOk;
  }
  if (parsed.positional.size() != 1) return UsageError("gen", "expected exactly one directory");

  GenOptions options;
  // NumberOption works in uint64, while GenOptions keeps these three fields as uint32. So they are
  // parsed into uint64 temporaries that start at the defaults.
  uint64_t databases = options.databases;
  uint64_t duplicates = options.duplicatePercent;
  uint64_t renamed = options.renamedPercent;
  // The || chain stops at the first bad option, so only that option's message is reported.
  if (!NumberOption(parsed, "--databases", 1, kMaxDatabases, &databases, &error) ||
      !NumberOption(parsed, "--attachments", 0, kMaxAttachments, &options.attachments,
                    &error) ||
      !NumberOption(parsed, "--duplicates", 0, 100, &duplicates, &error) ||
      !NumberOption(parsed, "--renamed", 0, 100, &renamed, &error) ||
      !NumberOption(parsed, "--seed", 0, UINT64_MAX, &options.seed, &error)) {
    return UsageError("gen", error);
  }
  // The caps (100000 and 100) keep each value within uint32, so these casts drop no bits.
  options.databases = static_cast<uint32_t>(databases);
  options.duplicatePercent = static_cast<uint32_t>(duplicates);
  options.renamedPercent = static_cast<uint32_t>(renamed);
  options.faults = parsed.switches.count("--faults") > 0;

  const std::string& dir = parsed.positional[0];
  GenSummary summary;
  if (!GenerateServer(dir, options, &summary, &error)) {
    PrintError("gen", error);
    return kExitFailure;
  }
  // The duplicate total is the sum of the within-database and across-database repeats. The line is
  // completed by the optional parts below and the final newline.
  std::printf("generated %u databases in %s: %" PRIu64 " attachments, %" PRIu64
              " duplicates (%" PRIu64 " within a database, %" PRIu64 " across databases)",
              summary.databases, dir.c_str(), summary.attachments,
              summary.sameDatabaseRepeats + summary.otherDatabaseRepeats,
              summary.sameDatabaseRepeats, summary.otherDatabaseRepeats);
  // The renamed count is printed only when renaming was asked for.
  if (options.renamedPercent > 0) {
    std::printf("; %" PRIu64 " renamed", summary.renamedRepeats);
  }
  // The fault details are printed only with --faults: the id of the damaged note and the database
  // that holds it.
  if (options.faults) {
    std::printf("; faults: damaged note %u in %s, broken.zdx", summary.damagedNoteId,
                summary.damagedDatabase.c_str());
  }
  std::printf("\n");
  return kExitOk;
}
