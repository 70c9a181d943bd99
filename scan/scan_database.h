// The attachment scan of one opened database (options.databaseHandle): sampling draw,
// "@Attachments" search, counting of every $FILE attachment, listing and table row.
#pragma once

#include "runtime/rt.h"
#include "startup/run_options.h"

// Returns 0, or the status that counts the database as skipped due to an error.
// Closes the database and sets options.databaseHandle to 0.
RtStatus scanDatabase(RunOptions& options);

// Callback of the note search; always returns 0.
RtStatus scanNote(void* context, const RtSearchMatch* match);
