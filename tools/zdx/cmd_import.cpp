// zdx import: turns a tree of mail (Maildir, Maildir++, mbox, .eml) into a server of ZDX
// databases the estimator scans unchanged. The work is in tools/mail; this file is the
// command line, the progress line and the summary.
#include <unistd.h>

#include <cstdio>

#include "tools/mail/mail_importer.h"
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
    "--with-data is given, which stores the decoded bytes (then the stored size is the\n"
    "decoded size).\n"
    "\n"
    "SOURCE is only read. No existing database is overwritten: if one is in the way,\n"
    "nothing is imported. A message that cannot be read whole is imported as far as it\n"
    "can be and named on standard error with its file and byte offset. A summary line\n"
    "ends the run.\n"
    "\n"
    "Exit status: 0 all imported; 3 imported, but some messages had errors; 1 the import\n"
    "failed (SOURCE unreadable, a database in the way, a write failed); 2 usage.\n";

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
  const std::string& source = parsed.positional[0];
  const std::string& dataDir = parsed.positional[1];

  ImportProgress progress(isatty(STDERR_FILENO) == 1);
  ImportCounts counts;
  bool ok = ImportMail(source, dataDir, options, &progress, &counts, &error);
  progress.Clear();
  if (!ok) {
    PrintError("import", error);
    return kExitFailure;
  }
  std::printf("imported %s into %s: %s, %s, %s with errors\n",
              Count(counts.mailboxes, "mailbox", "mailboxes").c_str(), dataDir.c_str(),
              Count(counts.messages, "message", "messages").c_str(),
              Count(counts.attachments, "attachment", "attachments").c_str(),
              Count(counts.failedMessages, "message", "messages").c_str());
  return counts.failedMessages > 0 ? kExitSomeMessagesFailed : kExitOk;
}
