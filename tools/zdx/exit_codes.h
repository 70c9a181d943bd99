// Process exit statuses shared by every zdx subcommand.
#pragma once

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;  // the command ran and failed (file, database, I/O)
constexpr int kExitUsage = 2;    // the command line itself was wrong
// zdx import: every mailbox was imported, but some messages could not be read whole
// (each was reported on standard error and imported as far as it could be).
constexpr int kExitSomeMessagesFailed = 3;
