// Matching by content (VELKEST_MATCH=content): renamed copies of the same bytes are
// duplicates, in a scan, through the data file (-c then -a) and across servers; objects
// without a stored digest are hashed from their data, and sparse ones without a digest
// keep the name rule. The name rule's reports do not change.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/e2e/e2e_server.h"
#include "tests/support/zdx_fixture.h"

namespace {

const std::map<std::string, std::string> kContent = {{"VELKEST_MATCH", "content"}};

std::string closingReports(const std::string& report) {
  size_t at = report.find("\nSummary:");
  return at == std::string::npos ? "(no summary)\n" + report : report.substr(at);
}

std::string ValueAfter(const std::string& report, const std::string& label) {
  size_t at = report.find(label);
  if (at == std::string::npos) return "(no " + label + ")";
  at += label.size();
  std::string text = report.substr(at, report.find('\n', at) - at);
  size_t first = text.find_first_not_of(' ');
  return first == std::string::npos
             ? ""
             : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

int duplicates(const std::string& report) {
  return std::stoi(ValueAfter(report, "Total Duplicate Attachments found:"));
}

class ContentMatch : public ServerTest {
 protected:
  void gen(const std::string& dir, const std::string& seed) {
    RunSpec spec;
    spec.args = {"gen",          data.file(dir), "--databases", "5",  "--attachments", "200",
                 "--duplicates", "40",           "--renamed",   "60", "--seed",        seed};
    RunResult r = RunZdx(spec);
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }
  // The data file the last -c run wrote in the working directory (then moved aside).
  std::string takeDataFile(const std::string& as) {
    for (const auto& entry : std::filesystem::directory_iterator(work.path())) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("VELKEST_", 0) == 0) {
        std::filesystem::rename(entry.path(), work.file(as));
        return work.file(as);
      }
    }
    ADD_FAILURE() << "no data file written";
    return "";
  }
};

TEST_F(ContentMatch, RenamedCopiesAreDuplicatesInAScanAndThroughTheDataFile) {
  gen("one", "21");
  RunResult byName = run({"one", "-Z"});
  RunResult byContent = run({"one", "-Z"}, kContent);
  ASSERT_EQ(byName.exitCode, 0) << byName.err;
  ASSERT_EQ(byContent.exitCode, 0) << byContent.err;
  EXPECT_GT(duplicates(byContent.out), duplicates(byName.out));
  EXPECT_NE(byContent.out.find("(matched by content: the same bytes, whatever the name)\n"),
            std::string::npos);
  EXPECT_EQ(byName.out.find("matched by content"), std::string::npos);

  // The data file of a content run carries the digests and says in its header that the
  // run matched by content: its analysis matches by content again, told or not, and
  // only VELKEST_MATCH=name gives the name rule's figures. A name run's file stays
  // with names.
  ASSERT_EQ(run({"one", "-c", "-Z"}, kContent).exitCode, 0);
  const std::string file = takeDataFile("one.csv");
  RunResult analysed = run({"-a", file, "-Z"}, kContent);
  EXPECT_EQ(closingReports(analysed.out), closingReports(byContent.out));
  RunResult analysedUntold = run({"-a", file, "-Z"});
  EXPECT_EQ(closingReports(analysedUntold.out), closingReports(byContent.out));
  EXPECT_EQ(analysedUntold.err, "");
  RunResult analysedByName = run({"-a", file, "-Z"}, {{"VELKEST_MATCH", "name"}});
  EXPECT_EQ(closingReports(analysedByName.out), closingReports(byName.out));
  ASSERT_EQ(run({"one", "-c", "-Z"}).exitCode, 0);
  const std::string nameFile = takeDataFile("one-by-name.csv");
  EXPECT_EQ(closingReports(run({"-a", nameFile, "-Z"}).out), closingReports(byName.out));
  // Told to match by content, a file without digests says how many it had to match by
  // name rather than claim the content rule alone.
  RunResult withoutDigests = run({"-a", nameFile, "-Z"}, kContent);
  EXPECT_NE(withoutDigests.err.find("velkest: 200 of 200 attachments had no content digest; "
                                    "they were matched by name and size\n"),
            std::string::npos)
      << withoutDigests.err;
}

TEST_F(ContentMatch, AcrossServersThroughTheirDataFiles) {
  gen("one", "21");
  gen("two", "22");
  // The second server also holds a copy of one of the first's databases.
  std::filesystem::copy_file(data.file("one/mail/user0000.zdx"), data.file("two/copy.zdx"));
  ASSERT_EQ(run({"one", "-c", "-Z"}, kContent).exitCode, 0);
  const std::string first = takeDataFile("one.csv");
  ASSERT_EQ(run({"two", "-c", "-Z"}, kContent).exitCode, 0);
  const std::string second = takeDataFile("two.csv");
  work.write("servers.ind", first + "\n" + second + "\n");

  const int alone = duplicates(run({"-a", first, "-Z"}, kContent).out) +
                    duplicates(run({"-a", second, "-Z"}, kContent).out);
  RunResult merged = run({"-a", "servers.ind", "-Z"}, kContent);
  ASSERT_EQ(merged.exitCode, 0) << merged.err;
  EXPECT_GT(duplicates(merged.out), alone) << merged.out;
}

TEST_F(ContentMatch, DataWithoutADigestIsHashedAndSparseObjectsKeepTheNameRule) {
  // The same bytes under three names and three compressions, with their digest rows
  // removed: only hashing the inflated data can tell they are the same.
  const std::string bytes(50000, 'q');
  work.write("report.pdf", bytes);
  work.write("report-final.pdf", bytes);
  work.write("copy of report.pdf", bytes);
  const std::string db = data.file("attached.zdx");
  RunSpec create;
  create.args = {"create", db};
  ASSERT_EQ(RunZdx(create).exitCode, 0);
  const std::vector<std::pair<std::string, std::string>> files = {
      {"report.pdf", "none"}, {"report-final.pdf", "lz1"}, {"copy of report.pdf", "huffman"}};
  for (const auto& [name, compression] : files) {
    RunSpec attach;
    attach.args = {"attach", db, work.file(name), "--compression", compression};
    RunResult r = RunZdx(attach);
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }
  RunSpec clear;
  clear.args = {db, "DELETE FROM digests"};
  ASSERT_EQ(RunProgram("/usr/bin/sqlite3", clear).exitCode, 0);

  // Two sparse objects of one name and size, without digests: the name rule decides.
  FixtureNote sparse;
  sparse.attachments = {{"image.png", 9000, 9000}, {"image.png", 9000, 9000}};
  ASSERT_TRUE(MakeZdx(data.file("sparse.zdx"), {sparse}));

  RunResult content = run({"-Z"}, kContent);
  ASSERT_EQ(content.exitCode, 0) << content.err;
  EXPECT_EQ(duplicates(content.out), 3);  // 2 of the report, 1 of the image
  EXPECT_NE(content.err.find("velkest: 2 of 5 attachments had no content digest"),
            std::string::npos)
      << content.err;
  RunResult name = run({"-Z"});
  EXPECT_EQ(duplicates(name.out), 1);
}

TEST_F(ContentMatch, AnUnknownRuleIsNamedAndTheNameRuleKept) {
  MakeTestServer(data);
  RunResult odd = run({"-Z"}, {{"VELKEST_MATCH", "bytes"}});
  EXPECT_EQ(odd.exitCode, 0);
  EXPECT_EQ(odd.out, run({"-Z"}).out);
  EXPECT_NE(odd.err.find("VELKEST_MATCH=bytes is not understood"), std::string::npos)
      << odd.err;
}

}  // namespace
