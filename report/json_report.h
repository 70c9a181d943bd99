// The JSON report (VELKEST_JSON=FILE): the run's figures as one JSON document, described
// by docs/velkest-report.schema.json ("schema": 1). Sizes are integers whose key names
// their unit (_kb: the text report's truncated kilobyte sums; _bytes: exact sums).
#pragma once

#include <string>

#include "report/report_figures.h"

// The document's text.
std::string JsonReportText(const ReportFigures& figures);

// Writes the document to path through a temporary file in the same folder, so the file
// is either complete or not replaced. False with *error set when it cannot be written.
bool WriteJsonReport(const ReportFigures& figures, const std::string& path, std::string* error);
