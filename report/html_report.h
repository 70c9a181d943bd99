// The HTML report (VELKEST_HTML=FILE): one self-contained page of the run's figures, with
// inline style, SVG charts and a small inline script that only sorts the database table.
// It loads nothing from anywhere, reads on a narrow screen and prints.
#pragma once

#include <string>

#include "report/report_figures.h"

// The page's text.
std::string HtmlReportText(const ReportFigures& figures);

// Writes the page to path through a temporary file in the same folder, so the file is
// either complete or not replaced. False with *error set when it cannot be written.
bool WriteHtmlReport(const ReportFigures& figures, const std::string& path, std::string* error);
