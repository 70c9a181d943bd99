// zdx import: turns a tree of mail (Maildir, Maildir++, mbox, .eml) into a server of ZDX
// databases the estimator scans unchanged. The mail is read by mail/ and written by
// tools/import; this file is the command line, the progress line and the summary.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

#include "tools/import/mail_importer.h"
#include "tools/zdx/cli_args.h"
#include "tools/zdx/commands.h"
#include "tools/zdx/exit_codes.h"
#include "tools/zdx/import_progress.h"

namespace {

const char kHelp[] =
    "usage: zdx import SOURCE DATADIR [--with-data]\n"
    "\n"
    "Imports the mail below SOURCE into ZDX databases below DATADIR, one database per\n"
    "mailbox. A mailbox is a Maildir (a directory holding cur/ and new/; Maildir++ folders\n"
    "such as .Sent are mailboxes of their own), an mbox file (a file that starts with a\n"
    "\"From \" line) or a directory holding .eml files. SOURCE may be one mailbox or a tree\n"
    "of them; mailbox PATH (relative to SOURCE) becomes DATADIR/PATH.zdx, and a mailbox\n"
    "that is SOURCE itself is named after SOURCE's last component.\n"
    "\n"
    "Each message becomes a document with its Subject, From and Date, and each attachment\n"
    "a $FILE item: every leaf MIME part (also inside forwarded messages) that is marked as\n"
    "an attachment, names a file or is not text. Its file size is the decoded size, its\n"
    "stored size the encoded body in the message, compression none, and its object keeps\n"
    "the SHA-256 of the decoded bytes. Objects are sparse (no bytes copied) unless\n"
    "--with-data is given, which stores each body as it sits in the message (so the\n"
    "stored size is the same either way). Each database also records its mailbox's\n"
    "path and bytes on disk, which the estimator reports as the database's size.\n"
    "\n"
    "SOURCE is only read; symbolic links in it are not followed and special files are\n"
    "not opened. Each database is written as PATH.zdx.part and renamed when complete;\n"
    "an interrupted import (SIGINT, SIGTERM) removes the one it was writing. Databases\n"
    "that exist are kept, so a re-run imports what is missing. A message that cannot be\n"
    "read whole is imported as far as it can be and named on standard error with its\n"
    "file and byte offset; so is every file or folder of SOURCE that cannot be read. A\n"
    "summary line ends the run.\n"
    "\n"
    "Exit status: 0 all imported; 3 imported, but some messages, files or folders could\n"
    "not be read; 1 the import failed (SOURCE unreadable, a write failed); 2 usage;\n"
    "130 interrupted.\n";

// 130 is the shell convention for a run ended by SIGINT (128 + 2). The help text promises this
// value for any interruption, including SIGTERM.
constexpr int kExitInterrupted = 130;

// Set by SIGINT and SIGTERM; the import polls it between messages. A process-wide flag,
// since a signal handler can reach nothing else.
std::atomic<bool> gInterrupted{false};

// The handler only stores to the atomic flag, which is all the shared state it touches.
void OnSignal(int) { gInterrupted.store(true); }

// Catches SIGINT and SIGTERM for its lifetime, then restores what was there.
class InterruptCatcher {
 public:
  InterruptCatcher() {
    // Zero-initialized, so no flags are set. The mask is cleared explicitly below, and OnSignal is
    // the handler.
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // The previous dispositions are saved into the members, which is what lets the destructor
    // restore them.
    sigaction(SIGINT, &action, &oldInt_);
    sigaction(SIGTERM, &action, &oldTerm_);
  }
  // Runs when RunImport returns, after the import and all output. Signals arriving later get their
  // old behaviour again.
  ~InterruptCatcher() {
    sigaction(SIGINT, &oldInt_, nullptr);
    sigaction(SIGTERM, &oldTerm_, nullptr);
  }

 private:
  struct sigaction oldInt_ {};
  struct sigaction oldTerm_ {};
};

// Picks the singular only for exactly 1: "1 mailbox", "0 mailboxes", "2 mailboxes".
std::string Count(uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

int RunImport(const std::vector<std::string>& args) {
  ArgSpec spec;
  spec.switches = {"--with-data"};
  ParsedArgs parsed;
  std::string error;
  if (!ParseArgs(args, spec, &parsed, &error)) return UsageError("import", error);
  if (parsed.help) {
    std::fputs(kHelp, stdout);
    return kExitOk;
  }
  if (parsed.positional.size() != 2) {
    return UsageError("import", "expected a source and a data directory");
  }
  ImportOptions options;
  options.withData = parsed.switches.count("--with-data") > 0;
  // The importer reads this pointer to notice SIGINT or SIGTERM between messages.
  options.interrupt = &gInterrupted;
  // Installed before the import starts, so an interruption during any mailbox is caught.
  InterruptCatcher catcher;
  const std::string& source = parsed.positional[0];
  const std::string& dataDir = parsed.positional[1];

  // The progress display is told whether standard error is a terminal.
  ImportProgress progress(isatty(STDERR_FILENO) == 1);
  ImportCounts counts;
  bool ok = ImportMail(source, dataDir, options, &progress, &counts, &error);
  // Cleared before any error or summary is printed, on every path.
  progress.Clear();
  // An interrupted run is checked before a plain failure. An import that returns false with
  // counts.interrupted set exits with 130, not 1.
  if (!ok && counts.interrupted) {
    PrintError("import", "interrupted: " + error + "; the databases already complete are kept");
    return kExitInterrupted;
  }
  if (!ok) {
    PrintError("import", error);
    return kExitFailure;
  }
  // The last field counts messages that failed. For example "3 messages with errors", or "0
  // messages with errors" when none failed.
  std::printf("imported %s into %s: %s, %s, %s with errors\n",
              Count(counts.mailboxes, "mailbox", "mailboxes").c_str(), dataDir.c_str(),
              Count(counts.messages, "message", "messages").c_str(),
              Count(counts.attachments, "attachment", "attachments").c_str(),
              Count(counts.failedMessages, "message", "messages").c_str());
  // Databases that already existed were skipped, and they are reported on a line of their own.
  if (counts.kept > 0) {
    std::printf("kept %s already imported\n",
                Count(counts.kept, "database", "databases").c_str());
  }
  if (counts.unreadable > 0) {
    std::printf("%s of the source could not be read\n",
                Count(counts.unreadable, "file or folder", "files or folders").c_str());
  }
  // Unreadable messages, files or folders still finish the import but give the partial-success
  // status instead of 0.
  return counts.failedMessages > 0 || counts.unreadable > 0 ? kExitSomeMessagesFailed : kExitOk;
}
