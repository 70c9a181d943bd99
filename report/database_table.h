// The per-database report table: one fixed-column row per finished database, with a
// three-line header before the first row of the run (before every row with -v).
// Console layout: 79-character rows; output-file layout (-o open): 99 characters.
#pragma once

#include <cstdint>

#include "estimate/records.h"

// Set by the driver at the start of a run; cleared by the first header.
extern bool tableHeaderPending;

void PrintDatabaseRow(const DatabaseEstimate& record, uint16_t flags);
