// The per-database report table: one fixed-column row per finished database, with a
// three-line header before the first row of the run (before every row with -v).
// Console layout: 79-character rows; report-file layout: 99 characters.
#pragma once

#include <cstdint>

#include "estimate/records.h"
#include "output/report_output.h"

// Prints the header when due (headerPending, or -v in flags; headerPending is cleared)
// and the row of record. The layout follows the report's destination. The name column
// shows the rightmost part of the name's first 79 characters; values wider than their
// column keep their first characters. A record passed over by sampling (analysed 0)
// shows only its name, its size and "...SKIPPED...". The new size is sizeKb - storedKb,
// or 0 when the attachments claim more space than the database has.
void PrintDatabaseRow(ReportOutput& out, bool& headerPending, const DatabaseEstimate& record,
                      uint16_t flags);
