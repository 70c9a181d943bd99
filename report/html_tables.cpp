// The tables of the HTML report: per database (sortable, savings as bars against the
// largest attachment space of a row, the run-wide repeated copies beside the database's
// own duplicates) and the most duplicated attachments.
#include <algorithm>
#include <cstdio>
#include <string>

#include "report/html_parts.h"
#include "report/html_text.h"

namespace {

// A numeric cell: its text, and its exact value for sorting.
std::string cell(const std::string& text, uint64_t value) {
  return "<td data-value=\"" + std::to_string(value) + "\">" + text + "</td>";
}

// A cell with a bar of value against the largest value of its column.
std::string barCell(const std::string& text, uint64_t value, uint64_t largest) {
  // Capped: a hand-made data file can claim more than its largest figure holds.
  const double width =
      largest > 0
          ? std::min(100.0, 100.0 * static_cast<double>(value) / static_cast<double>(largest))
          : 0.0;
  char style[48];
  snprintf(style, sizeof style, "width:%.1f%%", width);
  return "<td data-value=\"" + std::to_string(value) + "\">" + text +
         "<span class=\"track\" aria-hidden=\"true\"><span class=\"bar\" style=\"" + style +
         "\"></span></span></td>";
}

std::string header(const char* label, bool numeric) {
  return std::string("<th scope=\"col\"") +
         (numeric ? " data-type=\"number\"" : " class=\"name\"") + "><button type=\"button\">" +
         label + "</button></th>";
}

}  // namespace

std::string HtmlDatabaseTable(const std::vector<ReportDatabase>& databases) {
  // Every bar of a row measures against the largest row's attachment space, which no
  // saving exceeds: a small saving draws a small bar even when it is the largest one.
  uint64_t largestSpace = 0;
  bool repeatsKnown = false;
  for (const ReportDatabase& row : databases) {
    if (!row.analysed) continue;
    largestSpace = std::max(largestSpace, row.storedKb);
    if (row.repeatedCopies.has_value()) repeatsKnown = true;
  }
  const int columns = repeatsKnown ? 11 : 9;  // the header cells below

  std::string html =
      "<div class=\"table-wrap\"><table class=\"sortable\" id=\"databases\"><caption>One row "
      "per database; new size is the size once its attachments are in the store. Duplicates "
      "repeat an attachment of the same database";
  if (repeatsKnown)
    html +=
        "; repeated copies repeat one seen earlier in the run, in any database, and are "
        "what the store saves in this database";
  html +=
      ". Bars are against the largest attachment space of a database. Select a column "
      "heading to sort by it.</caption><thead><tr>";
  html += header("Database", false);
  html += header("Size", true);
  html += header("New size", true);
  html += header("Attachments", true);
  html += header("Duplicates", true);
  html += header("Distinct attachments", true);
  html += header("Attachment space", true);
  html += header("Distinct space", true);
  html += header("Savings", true);
  if (repeatsKnown) {
    html += header("Repeated copies", true);
    html += header("Repeated space", true);
  }
  html += "</tr></thead><tbody>";
  for (const ReportDatabase& row : databases) {
    const std::string name = HtmlEscape(row.name);
    if (!row.analysed) {
      html += "<tr class=\"passed\"><td class=\"name\">" + name + "</td>" +
              cell(KbText(row.sizeKb), row.sizeKb);
      html += "<td colspan=\"" + std::to_string(columns - 2) +
              "\">passed over by sampling</td></tr>";
      continue;
    }
    const uint64_t distinct =
        row.attachments >= row.duplicates ? row.attachments - row.duplicates : 0;
    html += "<tr><td class=\"name\">" + name + "</td>";
    html += cell(KbText(row.sizeKb), row.sizeKb);
    html += cell(KbText(row.newSizeKb), row.newSizeKb);
    html += cell(Grouped(row.attachments), row.attachments);
    html += cell(Grouped(row.duplicates), row.duplicates);
    html += cell(Grouped(distinct), distinct);
    html += cell(KbText(row.storedKb), row.storedKb);
    html += cell(KbText(row.uniqueKb), row.uniqueKb);
    html += barCell(KbText(row.duplicateKb), row.duplicateKb, largestSpace);
    if (repeatsKnown) {
      const uint64_t copies = row.repeatedCopies.value_or(0);
      html += cell(Grouped(copies), copies);
      html += barCell(KbText(row.repeatedKb), row.repeatedKb, largestSpace);
    }
    html += "</tr>";
  }
  html += "</tbody></table></div>";
  return html;
}

std::string HtmlTopDuplicates(const std::vector<ReportDuplicate>& duplicates) {
  if (duplicates.empty()) {
    return "<p>No attachment occurs more than once in this run.</p>";
  }
  uint64_t largest = 0;
  for (const ReportDuplicate& row : duplicates) largest = std::max(largest, row.savedBytes);

  std::string html =
      "<div class=\"table-wrap\"><table id=\"top-duplicates\"><caption>The attachments whose "
      "repeated copies take the most space, largest saving first.</caption><thead><tr>"
      "<th class=\"name\" scope=\"col\">Attachment</th><th scope=\"col\">File size</th>"
      "<th scope=\"col\">Stored size</th><th scope=\"col\">Copies</th>"
      "<th scope=\"col\">Databases</th><th scope=\"col\">Space saved</th></tr></thead><tbody>";
  for (const ReportDuplicate& row : duplicates) {
    html += "<tr><td class=\"name\">" + HtmlEscape(row.name) + "</td>";
    html += cell(BytesText(row.fileSize), row.fileSize);
    html += cell(BytesText(row.storedSize), row.storedSize);
    html += cell(Grouped(row.copies), row.copies);
    html += cell(Grouped(row.databases), row.databases);
    html += barCell(BytesText(row.savedBytes), row.savedBytes, largest);
    html += "</tr>";
  }
  html += "</tbody></table></div>";
  return html;
}
