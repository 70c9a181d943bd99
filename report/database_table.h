// The per-database report table: one fixed-column row per finished database, with a
// three-line header before the first row of the run (before every row with -v).
// Console layout: 79-character rows; output-file layout (-o open): 99 characters.
#pragma once

#include <cstdint>

#include "estimate/records.h"

// Set by the driver at the start of a run; cleared by the first header.
extern bool tableHeaderPending;

// Prints the header when due and the row of record; reads record, flags (FLAG_VERBOSE
// only) and whether gRunFiles.outputFile is open. The name column shows the rightmost
// part of the name's first 79 characters; values wider than their column keep their
// first characters. A record passed over by sampling (analysed 0) shows only its name,
// its size and "...SKIPPED...". The new size is sizeKb - storedKb, or 0 when the
// attachments claim more space than the database has.
void PrintDatabaseRow(const DatabaseEstimate& record, uint16_t flags);
