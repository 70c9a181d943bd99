// The HTML report in a real browser: the page loads without script errors, shows the
// figures, escapes names as markup would not, sorts its table, and is kept as
// screenshots (desktop and narrow) in the build folder for people to look at.
#include "tests/htmljson/browser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>

#include "report/html_report.h"
#include "report/html_text.h"
#include "tests/htmljson/sample_figures.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Screenshots stay beside the built programs, so they outlive the test.
fs::path screenshotFolder() {
  const fs::path folder = fs::path(VELKEST_BIN).parent_path() / "htmljson-screenshots";
  fs::create_directories(folder);
  return folder;
}

// Before the page's own script: records any script error on the root element.
constexpr const char* kErrorCatcher =
    "<script>window.addEventListener('error',function(e){document.documentElement."
    "setAttribute('data-test-error',String(e.message));});</script>";

// After it: sorts the database table by its Savings column twice (largest first, then smallest
// first) and records the row names of each order.
constexpr const char* kSortDriver = R"(<script>
(function () {
  var table = document.getElementById('databases');
  var headers = table.tHead.rows[0].cells;
  var savings = Array.prototype.filter.call(headers, function (h) {
    return h.textContent === 'Savings';
  })[0];
  function names() {
    return Array.prototype.map.call(table.tBodies[0].rows, function (row) {
      return row.cells[0].textContent;
    }).join('|');
  }
  savings.querySelector('button').click();
  document.documentElement.setAttribute('data-test-first', names());
  document.documentElement.setAttribute('data-test-first-sort', savings.getAttribute('aria-sort'));
  savings.querySelector('button').click();
  document.documentElement.setAttribute('data-test-second', names());
  headers[0].querySelector('button').click();
  document.documentElement.setAttribute('data-test-by-name', names());
})();
</script>)";

std::string withTestScripts(std::string page) {
  page.insert(page.find("<style>"), kErrorCatcher);
  page.insert(page.rfind("</body>"), kSortDriver);
  return page;
}

// text as the browser writes it back into an attribute (apostrophes unescaped).
std::string serialised(std::string text) {
  for (size_t at = text.find("&#39;"); at != std::string::npos; at = text.find("&#39;")) {
    text.replace(at, 5, "'");
  }
  return text;
}

// The value of attribute name on the root element of a dumped DOM.
std::string rootAttribute(const std::string& dom, const std::string& name) {
  const std::string start = name + "=\"";
  const size_t html = dom.find("<html");
  const size_t end = dom.find('>', html);
  const size_t at = dom.find(start, html);
  if (html == std::string::npos || at == std::string::npos || at > end) return "<absent>";
  const size_t valueStart = at + start.size();
  return dom.substr(valueStart, dom.find('"', valueStart) - valueStart);
}

class BrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string why = ChromiumUnavailable();
    if (!why.empty()) GTEST_SKIP() << "no browser test: " << why;
  }
};

TEST_F(BrowserTest, PageLoadsWithoutErrorsAndShowsTheFigures) {
  const ReportFigures figures = GeneratedFigures({12, 40, 7, 50});
  ASSERT_TRUE(figures.extrapolation.has_value());
  const fs::path page = screenshotFolder() / "sampled.html";
  std::string error;
  ASSERT_TRUE(WriteHtmlReport(figures, page.string(), &error)) << error;

  std::string log;
  const std::string dom = DumpDom(page.string(), &log);
  ASSERT_FALSE(dom.empty()) << log;
  EXPECT_EQ(rootAttribute(dom, "data-velkest-ready"), "1") << "the page's script did not run";
  const std::string shown[] = {
      KbText(figures.totals.savingsKb),
      KbText(figures.extrapolation->savingsKb),
      KbText(figures.totals.storeKb),
      Grouped(figures.totals.attachments),
      Grouped(figures.totals.storedBytes),
      figures.databases.back().name,
      HtmlEscape(figures.topDuplicates.front().name),
      "passed over by sampling",
      ">estimate<",
  };
  for (const std::string& text : shown) EXPECT_NE(dom.find(text), std::string::npos) << text;

  for (const auto& [name, width, height] : {std::tuple{"sampled-desktop.png", 1100, 1400},
                                            std::tuple{"sampled-narrow.png", 390, 2400}}) {
    const fs::path png = screenshotFolder() / name;
    ASSERT_TRUE(Screenshot(page.string(), png.string(), width, height, &log)) << log;
    std::ifstream in(png, std::ios::binary);
    std::string signature(8, '\0');
    in.read(signature.data(), 8);
    EXPECT_EQ(signature, "\x89PNG\r\n\x1a\n");
    EXPECT_GT(fs::file_size(png), 20'000u) << "an almost empty screenshot: " << png;
  }
}

TEST_F(BrowserTest, TableSortsAndNamesStayText) {
  TempDir dir;
  ReportFigures figures = GeneratedFigures({9, 30, 5, 0});
  // Names that would be markup, and a tie in savings that must keep the table's order.
  figures.databases[0].name = "<img src=x onerror=alert(1)>.zdx";
  figures.databases[1].name = "</table><script>document.title='owned'</script>";
  figures.databases[2].duplicateKb = figures.databases[3].duplicateKb;
  dir.write("page.html", withTestScripts(HtmlReportText(figures)));

  std::string log;
  const std::string dom = DumpDom(dir.file("page.html"), &log);
  ASSERT_FALSE(dom.empty()) << log;
  EXPECT_EQ(rootAttribute(dom, "data-test-error"), "<absent>");
  EXPECT_EQ(rootAttribute(dom, "data-velkest-ready"), "1");
  // The markup in names stayed text: no element was made from it.
  EXPECT_EQ(dom.find("<img"), std::string::npos);
  EXPECT_NE(dom.find("<title>Attachment store estimate</title>"), std::string::npos);

  std::vector<ReportDatabase> rows = figures.databases;
  const auto order = [&](bool descending) {
    std::vector<ReportDatabase> sorted = rows;
    std::stable_sort(
        sorted.begin(), sorted.end(), [&](const ReportDatabase& a, const ReportDatabase& b) {
          return descending ? a.duplicateKb > b.duplicateKb : a.duplicateKb < b.duplicateKb;
        });
    std::string names;
    for (const ReportDatabase& row : sorted) {
      if (!names.empty()) names += '|';
      names += serialised(HtmlEscape(row.name));
    }
    return names;
  };
  EXPECT_EQ(rootAttribute(dom, "data-test-first-sort"), "descending");
  EXPECT_EQ(rootAttribute(dom, "data-test-first"), order(true));
  EXPECT_EQ(rootAttribute(dom, "data-test-second"), order(false));
  const std::string byName = rootAttribute(dom, "data-test-by-name");
  EXPECT_EQ(byName.substr(0, byName.find('|')),
            serialised(HtmlEscape(figures.databases[1].name)));
}

}  // namespace
