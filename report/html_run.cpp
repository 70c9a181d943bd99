// The "how the run was made" block of the HTML report.
#include <string>

#include "report/html_parts.h"
#include "report/html_text.h"

namespace {

// term and value go in as markup unchanged, so callers escape any text that comes from the run
// before passing it in.
void item(std::string& html, const std::string& term, const std::string& value) {
  html += "<dt>" + term + "</dt><dd>" + value + "</dd>";
}

// Known modes map to phrases; any other mode is shown as it stands, escaped.
std::string modeText(const std::string& mode) {
  if (mode == "directory") return "every database below a directory";
  if (mode == "single") return "one database";
  if (mode == "list") return "the databases of a list (-i)";
  if (mode == "analyzer") return "attachment data files (-a)";
  if (mode == "mail") return "a mail store (each mailbox read as a database)";
  return HtmlEscape(mode);
}

}  // namespace

std::string HtmlRunDetails(const ReportFigures& figures) {
  const ReportRun& run = figures.run;
  const ReportTotals& totals = figures.totals;
  std::string html = "<dl class=\"run\">";
  item(html, "Mode", modeText(run.mode));
  std::string inputs;
  // Each input is escaped inside its own code element, and the inputs are joined by line breaks.
  // No inputs shows "none", and the label becomes plural only for more than one input.
  for (const std::string& input : run.inputs) {
    if (!inputs.empty()) inputs += "<br>";
    inputs += "<code>" + HtmlEscape(input) + "</code>";
  }
  item(html, run.inputs.size() > 1 ? "Inputs" : "Input", inputs.empty() ? "none" : inputs);
  item(html, "Sampling",
       run.sampled ? std::to_string(run.percent) + "% of the databases, drawn at random"
                   : "every database analysed");
  // "content" and "name" get phrases; any other match value is shown escaped.
  item(html, "Duplicates matched by",
       run.match == "content" ? "content (digest)"
       : run.match == "name"  ? "name and size"
                              : HtmlEscape(run.match));
  if (run.mode == "mail") {
    // The figures of a mail store mean mail: say what each size measures.
    item(html, "Sizes",
         "a mailbox's size is its bytes on disk (the mbox file; the message files of a "
         "Maildir's cur/ and new/; the .eml files); an attachment's size is its decoded "
         "bytes, and the space it takes is its encoded body as it sits in the message, "
         "which a store of attachments would save");
  }
  item(html, "Date", HtmlEscape(run.date));
  item(html, "Version", "velkest " + HtmlEscape(run.version));
  std::string limits;
  // The last bucket has no upper bound.
  for (size_t i = 0; i + 1 < figures.buckets.size(); ++i) {
    if (!limits.empty()) limits += ", ";
    // With bucket limits of 4096 and 65536 bytes, followed by the open last bucket, this gives "4
    // KB, 64 KB".
    limits += LimitText(figures.buckets[i].limitBytes);
  }
  item(html, "Size buckets", limits);
  // The four compression counts are read by fixed index 0 to 3, in the order the labels name them.
  item(html, "Compression",
       "None " + Grouped(totals.compression[0]) + ", Huffman " +
           Grouped(totals.compression[1]) + ", LZ1 " + Grouped(totals.compression[2]) +
           ", Huffman on LZ1 servers " + Grouped(totals.compression[3]));
  // The row appears only when the figures carry a count of record errors.
  if (totals.analyzerRecordErrors) {
    item(html, "Data-file records with errors", Grouped(*totals.analyzerRecordErrors));
  }
  html += "</dl>";
  return html;
}
