// The HTML report page: the blocks in reading order, answer first.
#include "report/html_report.h"

#include "report/atomic_file.h"
#include "report/html_parts.h"
#include "report/html_text.h"

namespace {

// Builds the version, the first input with a count of the rest, and the date; three inputs give
// "first and 2 more". Each run-supplied text is escaped.
std::string subtitle(const ReportFigures& figures) {
  const ReportRun& run = figures.run;
  std::string text = "velkest " + HtmlEscape(run.version);
  if (!run.inputs.empty()) {
    text += " &middot; " + HtmlEscape(run.inputs.front());
    if (run.inputs.size() > 1)
      text += " and " + std::to_string(run.inputs.size() - 1) + " more";
  }
  if (!run.date.empty()) text += " &middot; " + HtmlEscape(run.date);
  return text;
}

// A reading of the minimum-size table: the largest minimum that still keeps 99% of the
// store's space, and the files it takes. Nothing when no minimum saves files that way.
std::string minimumHint(const std::array<ReportMinimumSize, kReportMinimumSizeCount>& rows) {
  const double space0 = static_cast<double>(rows[0].storeKb);
  // Row 0 is the reference every other row is measured against. An empty store gives no hint and
  // also keeps space0 from being a zero divisor.
  if (rows[0].storeFiles == 0 || space0 <= 0.0) return "";
  size_t pick = 0;
  // pick ends on the last row that meets the threshold, not the first. With space0 at 10,000 KB
  // the threshold is 9,900, so rows of 9,950 and 9,910 both qualify and the later row wins.
  for (size_t i = 1; i < rows.size(); ++i) {
    if (static_cast<double>(rows[i].storeKb) >= 0.99 * space0) pick = i;
  }
  // No hint is given when no later row qualifies or when the picked row takes no fewer files,
  // since the hint would then claim nothing.
  if (pick == 0 || rows[pick].storeFiles >= rows[0].storeFiles) return "";
  return "<p>A minimum size of <strong>" + LimitText(rows[pick].minimumBytes) +
         "</strong> keeps " + PercentText(static_cast<double>(rows[pick].storeKb), space0) +
         " of the store's space in " + Grouped(rows[pick].storeFiles) + " files instead of " +
         Grouped(rows[0].storeFiles) +
         ". Above that, the store loses space faster than it loses files.</p>";
}

}  // namespace

// The script goes at the end of the body, after every block, so the database table already exists
// when the script sorts it.
std::string HtmlReportText(const ReportFigures& figures) {
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
      "<meta name=\"generator\" content=\"velkest\">"
      "<title>Attachment store estimate</title><style>";
  html += HtmlStyle();
  html += "</style></head><body><main>";
  html += "<header><h1>Attachment store estimate</h1><p class=\"sub\">" + subtitle(figures) +
          "</p></header>";

  html += HtmlHeadline(figures);

  html +=
      "<section aria-labelledby=\"sizes-title\"><h2 id=\"sizes-title\">Attachment "
      "sizes</h2>";
  html += HtmlSizeChart(figures.buckets);
  html += "</section>";

  html +=
      "<section aria-labelledby=\"minimum-title-h\"><h2 id=\"minimum-title-h\">Which "
      "minimum size?</h2><p>The store can take only attachments of at least a minimum "
      "size; smaller ones stay in the databases. A higher minimum means fewer store "
      "files, and less space moved out of the databases.</p>";
  html += minimumHint(figures.minimumSizes);
  html += HtmlMinimumSizeChart(figures.minimumSizes);
  html += "</section>";

  html +=
      "<section aria-labelledby=\"databases-title\"><h2 id=\"databases-title\">"
      "Databases</h2>";
  html += HtmlDatabaseTable(figures.databases);
  html += "</section>";

  html +=
      "<section aria-labelledby=\"duplicates-title\"><h2 id=\"duplicates-title\">Most "
      "duplicated attachments</h2>";
  html += HtmlTopDuplicates(figures.topDuplicates);
  html += "</section>";

  html +=
      "<section aria-labelledby=\"run-title\"><h2 id=\"run-title\">How this run was "
      "made</h2>";
  html += HtmlRunDetails(figures);
  html += "</section>";

  html += "</main><script>";
  html += HtmlScript();
  html += "</script></body></html>\n";
  return html;
}

bool WriteHtmlReport(const ReportFigures& figures, const std::string& path,
                     std::string* error) {
  // The whole page is built in memory before anything is written, so a failure while building
  // leaves the old file in place.
  return WriteFileAtomically(path, HtmlReportText(figures), error);
}
