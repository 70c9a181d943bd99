// The JSON report: valid against its schema for every kind of run, exact values, names of
// any bytes, and no half-written file when it cannot be written.
#include "report/json_report.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <set>

#include "report/atomic_file.h"
#include "report/report_text.h"
#include "tests/htmljson/sample_figures.h"
#include "tests/support/report_check.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

CheckedJson writeAndCheck(const ReportFigures& figures, const TempDir& dir) {
  const std::string path = dir.file("report.json");
  std::string error;
  EXPECT_TRUE(WriteJsonReport(figures, path, &error)) << error;
  CheckedJson checked = CheckJsonFile(path);
  EXPECT_TRUE(checked.valid) << checked.error;
  return checked;
}

// Everything in dir but the named files (temporary names left behind would show here).
std::vector<std::string> otherFiles(const fs::path& dir, const std::set<std::string>& named) {
  std::vector<std::string> others;
  // Compares bare file names rather than paths, so the named set holds entries such as
  // "report.json"; a subdirectory shows up here like any other entry.
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (named.count(entry.path().filename().string()) == 0) {
      others.push_back(entry.path().filename().string());
    }
  }
  return others;
}

// The keys are dotted paths with array indices as segments, and a trailing "#" reads an array's
// length; values are the raw JSON text, so strings keep their quotes and absent figures read as
// null.
TEST(JsonReport, HandBuiltFiguresValidateAndReadBackExactly) {
  TempDir dir;
  const CheckedJson json = writeAndCheck(HandBuiltFigures(), dir);
  // Each value traces back to HandBuiltFigures: buckets.10.limit_kb is null because the last
  // bucket's limit is zero, and minimum_sizes.1 is 60 files less bucket 0's 10, giving 50, with 50
  // * 7 / 10 = 35 distinct ones.
  const std::map<std::string, std::string> expected = {
      {"schema", "1"},
      {"mode", "\"list\""},
      {"run.inputs.0", "\"lists/dbs \\\"main\\\".txt\""},
      {"run.sampled", "false"},
      {"run.sample_percent", "null"},
      {"run.bucket_limits_kb#", "10"},
      {"run.bucket_limits_kb.9", "1048576"},
      {"totals.databases_analysed", "3"},
      {"totals.databases_skipped_errors", "1"},
      {"totals.attachments", "60"},
      {"totals.duplicates", "18"},
      {"totals.store_files", "42"},
      // Beyond 32 bits, kept exactly.
      {"totals.database_kb", "5000000000"},
      {"totals.store_kb", "4998989556"},
      {"totals.savings_kb", "10445"},
      {"totals.velkified_kb", "1000000"},
      {"totals.stored_bytes", "5118976123456"},
      {"totals.duplicate_bytes", "10696201"},
      {"totals.compression.huffman_on_lz1", "9"},
      {"totals.analyzer_records_with_errors", "null"},
      {"extrapolation", "null"},
      {"buckets#", "11"},
      {"buckets.0.limit_kb", "4"},
      {"buckets.5.limit_bytes", "1048576"},
      {"buckets.10.limit_kb", "null"},
      {"buckets.10.count", "1"},
      // The float as the text report holds it, shortest form, not rounded to 0.1.
      {"buckets.1.space_percent", "0.01"},
      {"buckets.9.space_percent", "20.7"},
      {"minimum_sizes#", "10"},
      {"minimum_sizes.1.minimum_bytes", "4096"},
      {"minimum_sizes.1.store_files", "50"},
      // Distinct ones: with no minimum, the totals' store files.
      {"minimum_sizes.0.distinct_files", "42"},
      {"minimum_sizes.1.distinct_files", "35"},
      {"databases#", "3"},
      {"databases.0.size_kb", "4900000000"},
      {"databases.0.duplicates", "9"},
      {"databases.1.new_size_kb", "24"},
      {"databases.0.repeated_copies", "9"},
      {"databases.1.repeated_copies", "4"},
      {"databases.1.repeated_kb", "159"},
      {"databases.2.repeated_bytes", "805078"},
      {"top_duplicates#", "2"},
      {"top_duplicates.0.saved_bytes", "1569182"},
      {"top_duplicates.0.databases", "2"},
  };
  // ASSERT_NE stops at the first missing key, so found is never dereferenced at end().
  for (const auto& [key, value] : expected) {
    const auto found = json.values.find(key);
    ASSERT_NE(found, json.values.end()) << key;
    EXPECT_EQ(found->second, value) << key;
  }
}

// JSON escaping touches only quotes, backslashes and control characters, so the markup in the
// second name passes through literally here, unlike on the HTML page.
TEST(JsonReport, NamesOfAnyBytesAreEscapedAndValidUtf8) {
  TempDir dir;
  const CheckedJson json = writeAndCheck(HandBuiltFigures(), dir);
  // Quote, backslash, newline and a control character escaped; read back as they were.
  EXPECT_EQ(json.values.at("databases.0.name"), "\"mail/a\\\"b\\\\c\\nd\\u0001.zdx\"");
  EXPECT_EQ(json.values.at("databases.1.name"), "\"<script>alert('x')</script>&amp;.zdx\"");
  // Latin-1 byte, two stray bytes and a cut sequence: one U+FFFD per byte; the valid
  // two- and four-byte sequences are kept.
  EXPECT_EQ(json.values.at("databases.2.name"),
            "\"\\ufffdbersicht \\ufffd\\ufffd \\u00dc \\ufffd\\ufffd \\ud83d\\udcce.zdx\"");
  EXPECT_EQ(json.values.at("top_duplicates.1.name"), "\"IMG_2043.JPG <b>\"");
}

// Resetting the optional fields reproduces a run that never looked for duplicates; the writer must
// emit null rather than 0, so that "none found" stays distinct from "not looked for".
TEST(JsonReport, DuplicatesNotLookedForAreNull) {
  TempDir dir;
  ReportFigures figures = HandBuiltFigures();
  figures.totals.duplicates.reset();  // a -c run
  for (ReportDatabase& row : figures.databases) row.repeatedCopies.reset();
  // This figure is null in the hand-built figures, so setting it checks that a present optional is
  // written as a plain number.
  figures.totals.analyzerRecordErrors = 4;
  figures.run.mode = "analyzer";
  const CheckedJson json = writeAndCheck(figures, dir);
  EXPECT_EQ(json.values.at("totals.duplicates"), "null");
  for (const char* key : {"repeated_copies", "repeated_kb", "repeated_bytes"})
    EXPECT_EQ(json.values.at(std::string("databases.1.") + key), "null") << key;
  EXPECT_EQ(json.values.at("totals.analyzer_records_with_errors"), "4");
  EXPECT_EQ(json.values.at("mode"), "\"analyzer\"");
}

TEST(JsonReport, SampledRunCarriesItsExtrapolation) {
  TempDir dir;
  const ReportFigures figures = GeneratedFigures({40, 30, 11, 30});
  // Extrapolation exists only for sampled runs, and this check guards the dereferences below.
  ASSERT_TRUE(figures.extrapolation.has_value());
  const CheckedJson json = writeAndCheck(figures, dir);
  EXPECT_EQ(json.values.at("run.sampled"), "true");
  EXPECT_EQ(json.values.at("run.sample_percent"), "30");
  EXPECT_EQ(json.values.at("extrapolation.savings_kb"),
            std::to_string(figures.extrapolation->savingsKb));
  EXPECT_EQ(json.values.at("totals.databases_passed_over"),
            std::to_string(figures.totals.databasesPassedOver));
  // Without at least one passed-over database, the row count at the end would prove nothing.
  EXPECT_GT(figures.totals.databasesPassedOver, 0u);
  const std::string share = json.values.at("extrapolation.share_analysed");
  // share_analysed is a float written in its shortest text form, so it is compared as a number
  // within a tolerance rather than as text.
  EXPECT_NEAR(std::stod(share), figures.extrapolation->shareAnalysed, 1e-9);
  // Passed-over databases are rows too, marked as such.
  size_t passed = 0;
  for (size_t i = 0; i < figures.databases.size(); ++i) {
    if (json.values.at("databases." + std::to_string(i) + ".analysed") == "false") ++passed;
  }
  EXPECT_EQ(passed, figures.totals.databasesPassedOver);
}

// JSON has no NaN, so a NaN share must still produce a schema-valid file; here it is written as 0.
TEST(JsonReport, EmptyRunAndUnusualFloatsStayValid) {
  TempDir dir;
  ReportFigures figures;  // nothing found: no rows, every bucket empty
  figures.run.mode = "single";
  for (ReportBucket& bucket : figures.buckets) bucket.spacePercent = std::nanf("");
  // 4096u << i is 4096 * 2^i bytes, so bucket 9 is 4096 * 512 = 2,097,152 bytes, which reads back
  // as 2048 KB.
  for (size_t i = 0; i < 10; ++i) figures.buckets[i].limitBytes = 4096u << i;
  const CheckedJson json = writeAndCheck(figures, dir);
  EXPECT_EQ(json.values.at("buckets.0.space_percent"), "0");
  EXPECT_EQ(json.values.at("databases#"), "0");
  EXPECT_EQ(json.values.at("top_duplicates#"), "0");
  EXPECT_EQ(json.values.at("run.bucket_limits_kb.9"), "2048");
}

// Each target fails for a different reason, and the error must carry both the system's reason text
// and the target path.
TEST(JsonReport, UnwritablePlaceGivesAnErrorAndNoFile) {
  TempDir dir;
  dir.write("a-file", "x");
  fs::create_directory(dir.path() / "a-folder");
  dir.write("a-folder/inside", "kept");
  struct Case {
    const char* target;
    const char* reason;
  };
  const Case cases[] = {
      {"missing/report.json", "No such file or directory"},
      {"a-file/report.json", "Not a directory"},
      {"a-folder", "Is a directory"},
      {"", "empty file name"},
  };
  for (const Case& c : cases) {
    const std::string target = c.target[0] == '\0' ? "" : dir.file(c.target);
    std::string error;
    EXPECT_FALSE(WriteJsonReport(HandBuiltFigures(), target, &error)) << c.target;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    // The empty target has no path to quote, so only its reason is checked.
    if (!target.empty()) {
      EXPECT_NE(error.find(target), std::string::npos) << error;
    }
  }
  // A failed write aimed at a directory must leave that directory's contents untouched.
  EXPECT_EQ(dir.read("a-folder/inside"), "kept");
  // No temporary file may remain next to the target after any of the failures.
  EXPECT_EQ(otherFiles(dir.path(), {"a-file", "a-folder"}), std::vector<std::string>{});
}

// A disk that fills during the write: the old report stays, no temporary file is left.
TEST(JsonReport, WriteThatFailsHalfwayKeepsTheOldFile) {
  TempDir dir;
  dir.write("report.json", "old report");
  const std::string target = dir.file("report.json");
  // The file size limit and the ignored signal are set only in the forked child, so the test
  // process can go on writing files.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A file size limit makes the write fail partway, as a full disk would.
    signal(SIGXFSZ, SIG_IGN);
    // Soft and hard limits are both 4096 bytes, so the generated report must be larger than that
    // for the write to fail partway.
    const rlimit limit = {4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::string error;
    const bool written = WriteJsonReport(GeneratedFigures({}), target, &error);
    // _exit skips the child's copy of gtest and exit handlers; an EXPECT in the child would not
    // reach the parent, so the exit code carries the result.
    _exit(!written && error.find("File too large") != std::string::npos ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // A child that did not exit normally was killed by a signal, for instance SIGXFSZ if ignoring it
  // had not taken effect.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the write did not fail with a clear reason";
  EXPECT_EQ(dir.read("report.json"), "old report");
  EXPECT_EQ(otherFiles(dir.path(), {"report.json"}), std::vector<std::string>{});
}

TEST(JsonReport, ReplacesAnOlderReportWithPermissionsFromTheUmask) {
  TempDir dir;
  dir.write("report.json", "old report");
  std::string error;
  ASSERT_TRUE(WriteJsonReport(HandBuiltFigures(), dir.file("report.json"), &error)) << error;
  EXPECT_EQ(dir.read("report.json"), JsonReportText(HandBuiltFigures()));
  // The umask can only be read by setting it, so it is set to 022 and at once restored to the
  // value returned.
  const mode_t mask = umask(022);
  umask(mask);
  const auto perms = fs::status(dir.path() / "report.json").permissions();
  // A newly created file with mode 0666 gets 0666 & ~mask, for example 0644 under a mask of 022;
  // the replaced report must match that.
  EXPECT_EQ(static_cast<mode_t>(perms), 0666 & ~mask);
}

TEST(Utf8Text, MalformedSequencesBecomeOneReplacementPerByte) {
  const std::string r = "\xEF\xBF\xBD";
  struct Case {
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {"plain ascii", "plain ascii"},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"\xC0\xAF", r + r},                  // overlong '/'
      {"\xE0\x80\xAF", r + r + r},          // overlong, three bytes
      {"\xED\xA0\x80", r + r + r},          // a surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},  // above U+10FFFF
      {"\xF8\x88\x80\x80\x80", r + r + r + r + r},
      {"a\xE2\x82", "a" + r + r},  // cut at the end
      {"\x80x", r + "x"},          // stray continuation byte
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  // Three checks per case: the repaired text, IsValidUtf8 being true exactly when nothing needed
  // replacing, and the repair always yielding valid text.
  for (const Case& c : cases) {
    EXPECT_EQ(ValidUtf8(c.bytes), c.text);
    EXPECT_EQ(IsValidUtf8(c.bytes), c.bytes == c.text);
    EXPECT_TRUE(IsValidUtf8(ValidUtf8(c.bytes)));
  }
}

}  // namespace
