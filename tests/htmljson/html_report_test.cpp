// The HTML page as text: names escaped, nothing loaded from elsewhere, the exact figures
// shown, readable colours, and the same atomic write as the JSON report.
#include "report/html_report.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "report/html_parts.h"
#include "report/html_text.h"
#include "report/report_text.h"
#include "tests/htmljson/sample_figures.h"
#include "tests/support/temp_dir.h"

namespace {

size_t occurrences(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++count;
  }
  return count;
}

TEST(HtmlReport, NamesCannotAddMarkup) {
  const std::string page = HtmlReportText(HandBuiltFigures());
  EXPECT_TRUE(IsValidUtf8(page));
  // Only the page's own script element; the name's is text.
  EXPECT_EQ(occurrences(page, "<script"), 1u);
  EXPECT_NE(page.find("&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;&amp;amp;.zdx"),
            std::string::npos);
  EXPECT_NE(page.find("IMG_2043.JPG &lt;b&gt;"), std::string::npos);
  EXPECT_NE(page.find("lists/dbs &quot;main&quot;.txt"), std::string::npos);
  // Control characters and stray bytes show as U+FFFD; valid sequences are kept.
  EXPECT_NE(page.find("mail/a&quot;b\\c\xEF\xBF\xBD"
                      "d\xEF\xBF\xBD.zdx"),
            std::string::npos);
  EXPECT_NE(page.find("\xEF\xBF\xBD"
                      "bersicht \xEF\xBF\xBD\xEF\xBF\xBD \xC3\x9C"),
            std::string::npos);
}

TEST(HtmlReport, IsSelfContained) {
  for (const ReportFigures& figures : {HandBuiltFigures(), GeneratedFigures({20, 30, 3, 50})}) {
    const std::string page = HtmlReportText(figures);
    for (const char* outside : {"http:", "https:", "//", " src=", "<link", "@import", "url("}) {
      // "//" would also be a protocol-relative address; the script has no comments.
      EXPECT_EQ(page.find(outside), std::string::npos) << outside;
    }
  }
}

TEST(HtmlReport, ShowsTheExactSumsAndTheRunDescription) {
  const std::string page = HtmlReportText(HandBuiltFigures());
  EXPECT_NE(page.find("5,118,976,123,456"), std::string::npos);  // stored bytes
  EXPECT_NE(page.find("10,696,201"), std::string::npos);         // duplicate bytes
  EXPECT_NE(page.find("the databases of a list (-i)"), std::string::npos);
  EXPECT_NE(page.find("2026-03-14T09:26:53"), std::string::npos);
  EXPECT_NE(page.find("4 KB, 8 KB, 16 KB, 32 KB, 64 KB, 1 MB, 5 MB, 20 MB, 100 MB, 1 GB"),
            std::string::npos);
  // Not sampled: nothing is marked as an estimate.
  EXPECT_EQ(page.find("class=\"badge\""), std::string::npos);

  ReportFigures notLooked = HandBuiltFigures();
  notLooked.totals.duplicates.reset();
  EXPECT_NE(HtmlReportText(notLooked).find("<span class=\"value\">N/A</span>"),
            std::string::npos);
}

TEST(HtmlReport, EveryChartHasATextAlternative) {
  const std::string page = HtmlReportText(GeneratedFigures({}));
  const size_t charts = occurrences(page, "<svg");
  EXPECT_EQ(charts, 3u);
  EXPECT_EQ(occurrences(page, "role=\"img\" aria-labelledby="), charts);
  EXPECT_EQ(occurrences(page, "<desc id="), charts);
}

// The per-database table: bars against the largest attachment space of a row, so a
// small saving draws a small bar even when it is the largest; the run-wide repeated
// copies beside the database's own duplicates, left out where they are not known.
TEST(HtmlReport, DatabaseRowsMeasureAgainstTheLargestRow) {
  ReportFigures figures = HandBuiltFigures();
  const std::string table = HtmlDatabaseTable(figures.databases);
  // markup.zdx: 120 KB of savings and 159 KB repeated against 4,899,990,000 KB.
  EXPECT_NE(table.find("120.0 KB<span class=\"track\" aria-hidden=\"true\"><span "
                       "class=\"bar\" style=\"width:0.0%\">"),
            std::string::npos);
  EXPECT_EQ(occurrences(table, "<th "), 11u);
  EXPECT_NE(table.find("<td data-value=\"4\">4</td><td data-value=\"159\">159.0 KB"),
            std::string::npos);

  // A run of small databases: the largest saving is not the full width.
  std::vector<ReportDatabase> small(2);
  small[0].attachments = 3;
  small[0].storedKb = 400;
  small[0].duplicateKb = 4;
  small[0].repeatedCopies = 1;
  small[0].repeatedKb = 100;
  small[1].analysed = false;
  const std::string smallTable = HtmlDatabaseTable(small);
  EXPECT_NE(smallTable.find("style=\"width:1.0%\""), std::string::npos);   // 4 of 400
  EXPECT_NE(smallTable.find("style=\"width:25.0%\""), std::string::npos);  // 100 of 400
  EXPECT_NE(smallTable.find("<td colspan=\"9\">passed over by sampling"), std::string::npos);

  // Duplicates not looked for (-c): no repeated columns, nothing claimed.
  for (ReportDatabase& row : small) row.repeatedCopies.reset();
  const std::string unknown = HtmlDatabaseTable(small);
  EXPECT_EQ(unknown.find("Repeated"), std::string::npos);
  EXPECT_EQ(occurrences(unknown, "<th "), 9u);
  EXPECT_NE(unknown.find("<td colspan=\"7\">passed over by sampling"), std::string::npos);
}

// The page's file counts agree: the store's files in the headline are the distinct files
// of the minimum-size table's first line, beside its attachments.
TEST(HtmlReport, StoreFilesAgreeWithTheMinimumSizeTable) {
  const ReportFigures figures = GeneratedFigures({20, 30, 3, 0});
  ASSERT_EQ(figures.minimumSizes[0].storeFiles, figures.totals.storeFiles);
  const std::string chart = HtmlMinimumSizeChart(figures.minimumSizes);
  EXPECT_NE(chart.find("<th scope=\"col\">Attachments</th><th scope=\"col\">Store files</th>"),
            std::string::npos);
  EXPECT_NE(chart.find("<td>" + Grouped(figures.minimumSizes[0].attachments) + "</td><td>" +
                       Grouped(figures.totals.storeFiles) + "</td>"),
            std::string::npos);
}

TEST(HtmlText, SizesAndCounts) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {KbText(0), "0.0 KB"},
      {KbText(1023), "1023.0 KB"},
      {KbText(1024), "1.0 MB"},
      {KbText(5'000'000'000ull), "4.7 TB"},
      {BytesText(1), "1 byte"},
      {BytesText(1023), "1023 bytes"},
      {BytesText(784'591), "766.2 KB"},
      {LimitText(0), "0"},
      {LimitText(4096), "4 KB"},
      {LimitText(1'572'864), "1.5 MB"},
      {LimitText(1'073'741'824), "1 GB"},
      {Grouped(0), "0"},
      {Grouped(999), "999"},
      {Grouped(1'000), "1,000"},
      {Grouped(18'446'744'073'709'551'615ull), "18,446,744,073,709,551,615"},
      {PercentText(1, 3), "33.3%"},
      {PercentText(5, 0), "0.0%"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, c.expected);
}

TEST(HtmlPalette, TextAndMarksKeepTheirContrast) {
  for (const HtmlColour& colour : HtmlPalette()) {
    EXPECT_GE(ContrastRatio(colour.colour, colour.background), colour.minimumContrast)
        << colour.variable;
  }
  // The badge's white text on the estimate colour.
  const auto palette = HtmlPalette();
  for (const HtmlColour& colour : palette) {
    if (std::string(colour.variable) == "estimate") {
      EXPECT_GE(ContrastRatio("#ffffff", colour.colour), 4.5);
    }
  }
  EXPECT_NEAR(ContrastRatio("#000000", "#ffffff"), 21.0, 1e-9);
  EXPECT_EQ(ContrastRatio("#12345", "#ffffff"), 0.0);
}

TEST(HtmlReport, FailedWriteLeavesNothing) {
  TempDir dir;
  std::string error;
  EXPECT_FALSE(WriteHtmlReport(HandBuiltFigures(), dir.file("missing/report.html"), &error));
  EXPECT_NE(error.find("missing/report.html"), std::string::npos) << error;
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  ASSERT_TRUE(WriteHtmlReport(HandBuiltFigures(), dir.file("report.html"), &error)) << error;
  EXPECT_EQ(dir.read("report.html"), HtmlReportText(HandBuiltFigures()));
}

}  // namespace
