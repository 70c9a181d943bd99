// zdx: makes, fills, lists and generates ZDX databases for testing and demonstrating the
// estimator. This file picks the subcommand and turns output failures into a failing exit.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/zdx/commands.h"
#include "tools/zdx/exit_codes.h"

namespace {

// Printed to standard error on misuse, and to standard output when help is asked for.
const char kUsage[] =
    "usage: zdx <command> [arguments]\n"
    "\n"
    "commands:\n"
    "  create DB                 make a new, empty ZDX database\n"
    "  attach DB FILE...         add one document holding the files as attachments\n"
    "  list DB                   show documents and attachments as the estimator sees them\n"
    "  stat DB                   show the counts and sizes of a database\n"
    "  gen DIR                   generate a deterministic synthetic server in DIR\n"
    "  import SOURCE DATADIR     turn Maildir, mbox and .eml mail into ZDX databases\n"
    "\n"
    "Run \"zdx <command> --help\" for the options of a command.\n";

int Dispatch(int argc, char** argv) {
  if (argc < 2) {
    std::fputs(kUsage, stderr);
    return kExitUsage;
  }
  // Only the first word picks a command, and every later word is passed on unchanged, so a --help
  // after the command reaches the subcommand.
  std::string command = argv[1];
  // Help exits with status 0 on standard output. A missing command prints the same text to
  // standard error with kExitUsage.
  if (command == "-h" || command == "--help" || command == "help") {
    std::fputs(kUsage, stdout);
    return kExitOk;
  }
  // Holds the words after the command name and is empty when none follow.
  std::vector<std::string> args(argv + 2, argv + argc);
  if (command == "create") return RunCreate(args);
  if (command == "attach") return RunAttach(args);
  if (command == "list") return RunList(args);
  if (command == "stat") return RunStat(args);
  if (command == "gen") return RunGen(args);
  if (command == "import") return RunImport(args);
  // An unknown command is a usage error, and the full usage text follows the message.
  std::fprintf(stderr, "zdx: unknown command '%s'\n\n%s", command.c_str(), kUsage);
  return kExitUsage;
}

}  // namespace

void PrintError(const char* command, const std::string& message) {
  std::fprintf(stderr, "zdx %s: %s\n", command, message.c_str());
}

// Every usage failure ends with the same --help hint and the kExitUsage status.
int UsageError(const char* command, const std::string& message) {
  std::fprintf(stderr, "zdx %s: %s\nRun \"zdx %s --help\" for usage.\n", command,
               message.c_str(), command);
  return kExitUsage;
}

int main(int argc, char** argv) {
  int status = Dispatch(argc, argv);
  // Output that never arrived (closed pipe, full disk) must not end in success.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "zdx: writing standard output failed: %s\n", std::strerror(errno));
    if (status == kExitOk) status = kExitFailure;
  }
  return status;
}
