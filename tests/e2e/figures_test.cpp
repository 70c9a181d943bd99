// The JSON document and the HTML page of a run (VELKEST_JSON, VELKEST_HTML) carry the
// text report's figures, in every mode: each summary line, the extrapolation, every line
// of the minimum-size table and one entry per table row, checked against the report the
// same run printed. A file that cannot be written fails the run and says so.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "output/report_output.h"
#include "tests/e2e/e2e_server.h"
#include "tests/support/report_check.h"
#include "tests/support/zdx_fixture.h"

namespace {

std::string sizeText(const std::string& kb) {
  char text[32];
  FormatSize(std::stoull(kb), text, sizeof text, SIZE_KILOBYTES);
  return text;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class FiguresTest : public ServerTest {
 protected:
  // Runs velkest with both outputs asked for and checks the document against the report.
  void checkRun(const std::vector<std::string>& args, const std::string& mode) {
    SCOPED_TRACE(mode);
    const std::string json = work.file("figures.json");
    const std::string html = work.file("figures.html");
    std::filesystem::remove(json);
    std::filesystem::remove(html);
    RunResult r = run(args, {{"VELKEST_JSON", json}, {"VELKEST_HTML", html}});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string& report = r.out;
    CheckedJson doc = CheckJsonFile(json);
    ASSERT_TRUE(doc.valid) << doc.error;
    auto v = [&](const std::string& key) {
      auto found = doc.values.find(key);
      return found == doc.values.end() ? "(no " + key + ")" : found->second;
    };

    EXPECT_EQ(v("mode"), "\"" + mode + "\"");
    EXPECT_EQ(ValueAfter(report, "Total DB's analyzed:"), v("totals.databases_analysed"));
    EXPECT_EQ(ValueAfter(report, "Total DB's skipped due to errors:"),
              v("totals.databases_skipped_errors"));
    EXPECT_EQ(ValueAfter(report, "Total Attachments found:"), v("totals.attachments"));
    const std::string duplicates = v("totals.duplicates");
    EXPECT_EQ(ValueAfter(report, "Total Duplicate Attachments found:"),
              duplicates == "null" ? "N/A" : duplicates);
    EXPECT_EQ(ValueAfter(report, "Total Size of ZDX's Examined:"),
              sizeText(v("totals.database_kb")));
    EXPECT_EQ(ValueAfter(report, "Estimated Size of VELKified ZDX's:"),
              sizeText(v("totals.velkified_kb")));
    EXPECT_EQ(ValueAfter(report, "Estimate Size of VELK dir:"), sizeText(v("totals.store_kb")));
    EXPECT_EQ(ValueAfter(report, "Total Disk Savings:"), sizeText(v("totals.savings_kb")));
    EXPECT_EQ(ValueAfter(report, "       None:"), v("totals.compression.none"));
    EXPECT_EQ(ValueAfter(report, "       LZ1:"), v("totals.compression.lz1"));

    if (report.find("Extrapolated Estimate") != std::string::npos) {
      EXPECT_EQ(ValueAfter(report, "Extrapolated # of Attachments:"),
                v("extrapolation.attachments"));
      EXPECT_EQ(ValueAfter(report, "Extrapolated # of Duplicate Attachments:"),
                v("extrapolation.duplicates"));
      EXPECT_EQ(ValueAfter(report, "Extrapolated Size of VELK dir:"),
                sizeText(v("extrapolation.store_kb")));
      EXPECT_EQ(ValueAfter(report, "Extrapolated Disk Savings:"),
                sizeText(v("extrapolation.savings_kb")));
    } else {
      EXPECT_EQ(v("extrapolation"), "null");
    }

    // Each line of the minimum-size table: "<min> will result in <files> .qbj files using
    // <size>".
    std::istringstream lines(report);
    std::string line;
    int k = 0;
    while (std::getline(lines, line)) {
      if (line.find("will result in") == std::string::npos) continue;
      const std::string files = ValueAfter(line, "will result in");
      EXPECT_EQ(files.substr(0, files.find(' ')),
                v("minimum_sizes." + std::to_string(k) + ".store_files"))
          << line;
      EXPECT_EQ(ValueAfter(line, ".qbj files using"),
                sizeText(v("minimum_sizes." + std::to_string(k) + ".store_kb")))
          << line;
      ++k;
    }
    EXPECT_EQ(k, 10);
    // The distinct files with no minimum are the store's files of the totals.
    EXPECT_EQ(v("minimum_sizes.0.distinct_files"), v("totals.store_files"));

    // One database entry per table row.
    size_t rows = 0;
    for (size_t at = report.find("\n======"); at != std::string::npos;
         at = report.find("\n", at + 1)) {
      const size_t end = report.find('\n', at + 1);
      if (end == std::string::npos || end == at + 1) break;
      ++rows;
    }
    EXPECT_EQ(v("databases#"), std::to_string(rows - 1));

    // The rows' repeated copies are the run's duplicates, split by database; where
    // duplicates are not looked for, every row says null.
    uint64_t repeated = 0;
    for (size_t i = 0; i + 1 < rows; ++i) {
      const std::string copies = v("databases." + std::to_string(i) + ".repeated_copies");
      if (duplicates == "null") {
        EXPECT_EQ(copies, "null");
      } else if (copies != "null") {
        repeated += std::stoull(copies);
      }
    }
    if (duplicates != "null") {
      EXPECT_EQ(std::to_string(repeated), duplicates);
    }

    const std::string page = readFile(html);
    EXPECT_NE(page.find("</html>"), std::string::npos);
    EXPECT_NE(page.find(v("totals.attachments")), std::string::npos);
  }
};

TEST_F(FiguresTest, DocumentAndPageCarryTheReportsFiguresInEveryMode) {
  MakeTestServer(data);
  work.write("list.txt", data.file("a.zdx") + "\n" + data.file("mail/b.zdx") + "\n");
  checkRun({}, "directory");
  checkRun({data.file("a.zdx")}, "single");
  checkRun({"-i", "list.txt"}, "list");
  checkRun({"-c"}, "directory");
  std::string dataFile;
  for (const auto& entry : std::filesystem::directory_iterator(work.path())) {
    if (entry.path().extension() == ".csv") dataFile = entry.path().string();
  }
  ASSERT_FALSE(dataFile.empty());
  checkRun({"-a", dataFile}, "analyzer");
}

TEST_F(FiguresTest, ASampledServerWithDuplicatesAcrossDatabases) {
  RunSpec gen;
  gen.args = {"gen", data.file("srv"), "--databases", "12",     "--attachments",
              "400", "--duplicates",   "30",          "--seed", "5"};
  ASSERT_EQ(RunZdx(gen).exitCode, 0);
  checkRun({"srv"}, "directory");
  checkRun({"srv", "-p", "60"}, "directory");
}

// A later database repeating an earlier one's attachment: the copy is the later row's,
// the earlier row has none, whether the scan finds it or the analysis of its data file.
TEST_F(FiguresTest, RepeatedCopiesBelongToTheDatabaseThatRepeats) {
  const FixtureAttachment shared{"plan.pdf", 9000, 6144, 0, true};
  const FixtureAttachment own{"own.txt", 3000, 2048, 0, true};
  auto note = [](FixtureAttachment attachment) {
    FixtureNote n;
    n.attachments = {std::move(attachment)};
    return n;
  };
  ASSERT_TRUE(MakeZdx(data.file("one/first.zdx"), {note(shared)}));
  ASSERT_TRUE(MakeZdx(data.file("one/second.zdx"), {note(own), note(shared)}));
  const std::string json = work.file("repeats.json");
  const std::string dataFile = work.file("repeats.csv");
  struct Case {
    const char* label;
    std::vector<std::string> args;
  };
  const Case cases[] = {{"scan", {"one"}}, {"analysis", {"-a", dataFile}}};
  ASSERT_EQ(run({"one", "-c", "-o", work.file("c.txt")}).exitCode, 0);
  for (const std::filesystem::path& entry : std::filesystem::directory_iterator(work.path())) {
    if (entry.extension() == ".csv") std::filesystem::rename(entry, dataFile);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_EQ(run(c.args, {{"VELKEST_JSON", json}}).exitCode, 0);
    CheckedJson doc = CheckJsonFile(json);
    ASSERT_TRUE(doc.valid) << doc.error;
    ASSERT_EQ(doc.values.at("databases#"), "2");
    EXPECT_NE(doc.values.at("databases.0.name").find("first.zdx"), std::string::npos);
    EXPECT_EQ(doc.values.at("databases.0.repeated_copies"), "0");
    EXPECT_EQ(doc.values.at("databases.0.repeated_bytes"), "0");
    EXPECT_EQ(doc.values.at("databases.1.repeated_copies"), "1");
    EXPECT_EQ(doc.values.at("databases.1.repeated_kb"), "6");
    EXPECT_EQ(doc.values.at("databases.1.repeated_bytes"), "6144");
    // Within each database nothing repeats.
    EXPECT_EQ(doc.values.at("databases.1.duplicates"), "0");
  }
}

TEST_F(FiguresTest, AFileThatCannotBeWrittenFailsTheRun) {
  MakeTestServer(data);
  const std::string missing = work.file("no/such/folder/figures.json");
  RunResult r = run({"-Z"}, {{"VELKEST_JSON", missing}});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("velkest: error writing the JSON report: "), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("Summary:"), std::string::npos);  // the report itself is whole
  EXPECT_FALSE(std::filesystem::exists(missing));
}

}  // namespace
