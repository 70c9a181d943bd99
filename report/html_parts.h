// The blocks of the HTML report, each a self-contained piece of markup built from the
// figures. Every name is escaped with HtmlEscape; every chart is an inline SVG with a
// title and a description that state its figures, so it reads without the picture.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "report/report_figures.h"

// The headline: the answer in one sentence, the key figures, the split bar and the exact
// sums; for a sampled run the whole-server estimate beside the measured figures.
std::string HtmlHeadline(const ReportFigures& figures);
// One bar: today's database size split into what stays in the databases, what goes to the
// store and what is saved.
std::string HtmlSplitBar(const ReportTotals& totals);
// Attachments per size bucket and each bucket's share of the attachment space.
std::string HtmlSizeChart(const std::array<ReportBucket, kReportBucketCount>& buckets);
// Store files and store space against the minimum size, with its table.
std::string HtmlMinimumSizeChart(
    const std::array<ReportMinimumSize, kReportMinimumSizeCount>& rows);
// The sortable per-database table.
std::string HtmlDatabaseTable(const std::vector<ReportDatabase>& databases);
// The most duplicated attachments.
std::string HtmlTopDuplicates(const std::vector<ReportDuplicate>& duplicates);
// How the run was made.
std::string HtmlRunDetails(const ReportFigures& figures);

// The page's style sheet and its one script (table sorting; it marks the root element
// with data-velkest-ready="1" once it has run).
std::string HtmlStyle();
std::string_view HtmlScript();

// The colours of the page. Each text or mark colour is used on the background it is
// paired with here, and must keep at least minimumContrast against it (WCAG: 4.5 for
// text, 3 for chart marks).
struct HtmlColour {
  const char* variable;    // CSS custom property, without "--"
  const char* colour;      // "#rrggbb"
  const char* background;  // "#rrggbb" it is shown on
  double minimumContrast;
};
std::vector<HtmlColour> HtmlPalette();
// The WCAG contrast ratio of two "#rrggbb" colours (1 to 21); 0 for a malformed colour.
double ContrastRatio(std::string_view first, std::string_view second);
