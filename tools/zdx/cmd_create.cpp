// zdx create: makes a new, empty ZDX database and never touches an existing file.
#include <cstdio>

#include "tools/zdx/cli_args.h"
#include "tools/zdx/commands.h"
#include "tools/zdx/exit_codes.h"
#include "tools/zdxwriter.h"

namespace {

const char kHelp[] =
    "usage: zdx create DB\n"
    "\n"
    "Makes DB, a new ZDX database without notes. An existing file is left alone and the\n"
    "command fails.\n";

}  // namespace

int RunCreate(const std::vector<std::string>& args) {
  ParsedArgs parsed;
  std::string error;
  // The ArgSpec is empty, so any option other than -h or --help is unknown and counts as a usage
  // error.
  if (!ParseArgs(args, ArgSpec{}, &parsed, &error)) return UsageError("create", error);
  if (parsed.help) {
    std::fputs(kHelp, stdout);
    return kExitOk;
  }
  if (parsed.positional.size() != 1) {
    return UsageError("create", "expected exactly one database path");
  }
  const std::string& path = parsed.positional[0];
  // Create fails for an existing path, as the help text says, so the command never overwrites a
  // file.
  std::unique_ptr<ZdxWriter> writer = ZdxWriter::Create(path, &error);
  if (!writer) {
    PrintError("create", error);
    return kExitFailure;
  }
  // "created" is printed only after Close succeeds. A failing Close makes the whole command fail.
  if (!writer->Close()) {
    PrintError("create", path + ": " + writer->error());
    return kExitFailure;
  }
  std::printf("created %s\n", path.c_str());
  return kExitOk;
}
