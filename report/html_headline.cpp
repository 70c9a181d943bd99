// The headline block of the HTML report: the answer first, then the figures behind it.
#include <string>

#include "report/html_parts.h"
#include "report/html_text.h"

namespace {

// One figure box of the headline; the estimate is shown only for a sampled run, and only the card
// with key set gets the extra "key" class.
struct Card {
  std::string label;
  std::string value;
  std::string note;      // under the value; may be empty
  std::string estimate;  // whole-server estimate of a sampled run; may be empty
  bool key = false;      // the figure the page is about
};

// Writes label, value, then note and estimate, in that order; an empty note or estimate leaves out
// its span entirely, so a fully measured run shows no estimate line at all.
void appendCard(std::string& html, const Card& card) {
  html += card.key ? "<div class=\"card key\">" : "<div class=\"card\">";
  html += "<span class=\"label\">" + card.label + "</span>";
  html += "<span class=\"value\">" + card.value + "</span>";
  if (!card.note.empty()) html += "<span class=\"note\">" + card.note + "</span>";
  if (!card.estimate.empty()) {
    html += "<span class=\"estimate\"><span class=\"badge\">estimate</span> " + card.estimate +
            " <span class=\"sr-only\">for all databases</span></span>";
  }
  html += "</div>";
}

// An empty duplicates count means the run did not look for duplicates, so the card shows "N/A"
// rather than a zero that would read as measured.
std::string duplicatesText(const ReportTotals& totals) {
  return totals.duplicates.has_value() ? Grouped(*totals.duplicates) : "N/A";
}

// In a sampled run databaseKb covers only the sample, so "analysed " is inserted to keep the
// sentence true. For example, savingsKb 1,048,576 of databaseKb 4,194,304 reads "1.0 GB, 25.0% of
// the 4.0 GB".
std::string answer(const ReportFigures& figures) {
  const ReportTotals& totals = figures.totals;
  std::string text = "<p class=\"lead\">Keeping each attachment once would save <strong>" +
                     KbText(totals.savingsKb) + "</strong>, " +
                     PercentText(static_cast<double>(totals.savingsKb),
                                 static_cast<double>(totals.databaseKb)) +
                     " of the " + KbText(totals.databaseKb) + " the " +
                     (figures.extrapolation ? "analysed " : "") +
                     "databases take today. The store would hold " +
                     Grouped(totals.storeFiles) + " files in " + KbText(totals.storeKb) + ".";
  // The whole-server saving appears only when the figures carry an extrapolation, next to the
  // measured sentence and not in place of it.
  if (figures.extrapolation) {
    text += " For all " + Grouped(totals.databasesConsidered) + " databases (" +
            KbText(totals.totalDatabaseKb) + ") the estimated saving is <strong>" +
            KbText(figures.extrapolation->savingsKb) + "</strong>.";
  }
  // Without a duplicates count the savings figures are not measured, so the sentence sends the
  // reader to -a instead of leaving the zeros unexplained.
  if (!totals.duplicates.has_value()) {
    text +=
        " Duplicates were not looked for in this run (it wrote an attachment data file); "
        "analyse that file with -a for the savings.";
  }
  return text + "</p>";
}

// The KB totals floor each attachment separately, so they can fall below the byte sums divided by
// 1024; the exact byte sums are shown to account for that gap.
std::string exactSums(const ReportTotals& totals) {
  std::string html =
      "<p class=\"note\">Sizes above are the text report's: each attachment counted in whole "
      "KB, rounded down. Exact sums, in bytes: attachment space <span class=\"num\">" +
      Grouped(totals.storedBytes) + "</span> (" + BytesText(totals.storedBytes) +
      "), repeated copies <span class=\"num\">" + Grouped(totals.duplicateBytes) + "</span> (" +
      BytesText(totals.duplicateBytes) + "), distinct attachments <span class=\"num\">" +
      Grouped(totals.uniqueBytes) + "</span> (" + BytesText(totals.uniqueBytes) + ").</p>";
  return html;
}

}  // namespace

// Builds the section in reading order: the title, the answer, the sampling box, the cards, the
// split bar, then the exact sums. An extrapolation is present only for a sampled run, and each
// card's estimate is filled only then.
std::string HtmlHeadline(const ReportFigures& figures) {
  const ReportTotals& totals = figures.totals;
  const std::optional<ReportExtrapolation>& whole = figures.extrapolation;

  std::string html = "<section id=\"headline\" aria-labelledby=\"headline-title\">";
  html += "<h2 id=\"headline-title\">What the store would save</h2>";
  html += answer(figures);
  // shareAnalysed is a fraction, so scaling it by 100 against a whole of 100 prints it as a
  // percentage: 0.25 gives "25.0%".
  if (whole) {
    html +=
        "<p class=\"estimate-box\"><span class=\"badge\">estimate</span> This run "
        "analysed a sample of the databases (" +
        std::to_string(figures.run.percent) + "% chance each; " +
        PercentText(whole->shareAnalysed * 100.0, 100.0) +
        " of the database space). The figures marked as estimates scale the sample up "
        "to every database; the others are measured.</p>";
  }

  html += "<div class=\"cards\">";
  // The passed-over count is added only when sampling ran, because without sampling no database is
  // passed over.
  std::string databasesNote = Grouped(totals.databasesSkippedErrors) + " skipped due to errors";
  if (whole) databasesNote += ", " + Grouped(totals.databasesPassedOver) + " passed over";
  appendCard(html, {"Databases analysed", Grouped(totals.databasesAnalysed), databasesNote,
                    whole ? Grouped(totals.databasesConsidered) + " in all" : "", false});
  appendCard(html, {"Attachments", Grouped(totals.attachments), "",
                    whole ? Grouped(whole->attachments) : "", false});
  // The duplicates estimate needs both a sampled run and a duplicates count; if either is missing,
  // the estimate string stays empty.
  appendCard(html, {"Duplicates", duplicatesText(totals),
                    totals.duplicates ? "repeated copies" : "not looked for (-c)",
                    whole && totals.duplicates ? Grouped(whole->duplicates) : "", false});
  appendCard(html, {"Size today", KbText(totals.databaseKb), "the databases",
                    whole ? KbText(totals.totalDatabaseKb) : "", false});
  // The size with the store is the databases after their attachments move out, plus the store; the
  // note splits that sum into its two terms.
  appendCard(html, {"Size with the store", KbText(totals.velkifiedKb + totals.storeKb),
                    KbText(totals.velkifiedKb) + " databases + store",
                    whole ? KbText(whole->velkifiedKb + whole->storeKb) : "", false});
  appendCard(html, {"Store", KbText(totals.storeKb), Grouped(totals.storeFiles) + " files",
                    whole ? KbText(whole->storeKb) : "", false});
  // This is the only card built with key set, because the savings are the answer the page leads
  // with.
  appendCard(html, {"Savings", KbText(totals.savingsKb),
                    PercentText(static_cast<double>(totals.savingsKb),
                                static_cast<double>(totals.databaseKb)) +
                        " of today's size",
                    whole ? KbText(whole->savingsKb) : "", true});
  html += "</div>";

  html += HtmlSplitBar(totals);
  html += exactSums(totals);
  html += "</section>";
  return html;
}

// The shares are taken against the sum of the three parts, not against databaseKb, so the bar
// widths and percentages add up to the whole bar. For example, 600, 300 and 100 KB give 60.0%,
// 30.0% and 10.0%.
std::string HtmlSplitBar(const ReportTotals& totals) {
  struct Part {
    const char* label;
    const char* colour;
    uint64_t kb;
  };
  const Part parts[] = {
      {"stays in the databases", "var(--stays)", totals.velkifiedKb},
      {"moves to the store", "var(--store)", totals.storeKb},
      {"saved", "var(--saved)", totals.savingsKb},
  };
  double sum = 0.0;
  for (const Part& part : parts) sum += static_cast<double>(part.kb);

  std::string description = "Today's " + KbText(totals.databaseKb) + ": ";
  // 3 is the number of entries in parts; the description names every part, including zero parts.
  for (size_t i = 0; i < 3; ++i) {
    if (i > 0) description += ", ";
    description += KbText(parts[i].kb) + " " + parts[i].label + " (" +
                   PercentText(static_cast<double>(parts[i].kb), sum) + ")";
  }
  description += ".";

  std::string html = "<figure class=\"split\">";
  html +=
      "<svg viewBox=\"0 0 1000 40\" preserveAspectRatio=\"none\" role=\"img\" "
      "aria-labelledby=\"split-title split-desc\">";
  html += "<title id=\"split-title\">Where today's database space goes with the store</title>";
  html += "<desc id=\"split-desc\">" + description + "</desc>";
  // The panel rectangle is drawn first, so the bar keeps its frame even when every part is zero.
  html += "<rect x=\"0\" y=\"0\" width=\"1000\" height=\"40\" fill=\"var(--panel)\"/>";
  double x = 0.0;
  for (const Part& part : parts) {
    // A zero sum would divide by zero, and a zero part would draw an empty rectangle. Both are
    // skipped, and x advances only past drawn parts, so the segments touch in order and fill 1000
    // units (600 of 1000 KB gives width 600).
    if (sum <= 0.0 || part.kb == 0) continue;
    const double width = 1000.0 * static_cast<double>(part.kb) / sum;
    // x and width stay near the 0 to 1000 range of the viewBox, so with a short colour variable
    // the element fits in 200 bytes.
    char rect[200];
    snprintf(rect, sizeof rect,
             "<rect x=\"%.2f\" y=\"0\" width=\"%.2f\" height=\"40\" fill=\"%s\" "
             "stroke=\"#ffffff\" stroke-width=\"2\" vector-effect=\"non-scaling-stroke\"/>",
             x, width, part.colour);
    html += rect;
    x += width;
  }
  html += "</svg><ul class=\"legend\">";
  // The legend lists all three parts, even those left out of the bar, so a zero share is still
  // stated.
  for (const Part& part : parts) {
    html += std::string("<li><span class=\"swatch\" style=\"background:") + part.colour +
            "\"></span><span>" + KbText(part.kb) + " " + part.label + " (" +
            PercentText(static_cast<double>(part.kb), sum) + ")</span></li>";
  }
  html += "</ul></figure>";
  return html;
}
