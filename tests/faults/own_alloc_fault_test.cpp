// Memory exhausted in the program's own allocations: every allocation of a small
// in-process run (the C library's, the standard library's, SQLite's, start-up included)
// refused in turn, once and from then on, over a scan and over an analysis (-a). The run
// must never crash; whenever an allocation was refused, the outcome must be one of:
// the same report as without failures; a database reported out of memory (0x112) and
// counted as skipped; or a failing exit status with an "out of memory" message (or one
// naming the input that could not be opened) whose report does not look complete (no
// summary, or a last line saying it is incomplete); or, when the -o file could not be
// opened, the whole report on the console, as for any -o file that cannot be opened.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/faults/in_process_run.h"
#include "tests/faults/malloc_hook.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zdx_fixture.h"

namespace {

using Outcome = InProcessResult;

// velkest -o report.txt args..., in this process, under `plan` while VelkestMain runs.
Outcome runUnder(MallocFaultPlan* plan, const TempDir& data, const TempDir& work,
                 const std::vector<std::string>& args) {
  return RunInProcess(data.path().string(), work.path().string(), args,
                      [plan](bool starting) { MallocHookArm(starting ? plan : nullptr); });
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool endsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

struct Tally {
  uint64_t allocations = 0, tried = 0, same = 0, toConsole = 0, databaseReported = 0,
           runFailed = 0;
};

// The report from its summary on (the figures).
std::string summaryOf(const std::string& report) {
  size_t at = report.find("Summary:");
  return at == std::string::npos ? std::string() : report.substr(at);
}

// Every failure point of one run, once and persistent.
Tally tryEveryAllocation(const TempDir& data, const TempDir& work,
                         const std::vector<std::string>& args) {
  Tally tally;
  MallocFaultPlan plan;
  Outcome clean = runUnder(&plan, data, work, args);
  EXPECT_EQ(clean.status, 0) << clean.report << clean.errors;
  tally.allocations = plan.calls;
  EXPECT_GT(tally.allocations, 20u);
  for (bool persistent : {false, true}) {
    for (uint64_t n = 1; n <= tally.allocations; ++n) {
      plan = MallocFaultPlan{};
      plan.failAt = n;
      plan.persistent = persistent;
      Outcome r = runUnder(&plan, data, work, args);
      ++tally.tried;
      if (plan.refused == 0) continue;
      SCOPED_TRACE(std::string(persistent ? "every allocation from " : "allocation ") +
                   std::to_string(n) + " of " + std::to_string(tally.allocations) +
                   " refused\n--- report\n" + r.report + "--- console\n" + r.console +
                   "--- errors\n" + r.errors);
      const std::string said = lower(r.console + r.errors + r.report);
      // A report naming the database that failed for want of memory, counted as skipped.
      const bool namesSkippedDatabase =
          (r.report.find(": 0x112") != std::string::npos ||
           r.report.find("Error: unable to search database.") != std::string::npos) &&
          r.report.find("Total DB's skipped due to errors:                  0") ==
              std::string::npos;
      if (r.status == 0 && r.report == clean.report) {
        ++tally.same;
      } else if (r.status == 0 && r.report.empty() &&
                 r.console.find("Unable to open file " + work.file("report.txt")) !=
                     std::string::npos) {
        // The -o file could not be opened: the report went whole to the console instead.
        EXPECT_NE(r.console.find(summaryOf(clean.report)), std::string::npos);
        ++tally.toConsole;
      } else if (r.status == 0) {
        // Only a database may have failed, for want of memory, and counted as skipped.
        EXPECT_TRUE(namesSkippedDatabase);
        ++tally.databaseReported;
      } else {
        // Out of memory, or the input the refused allocation kept from opening.
        EXPECT_TRUE(said.find("out of memory") != std::string::npos ||
                    said.find("unable to") != std::string::npos);
        bool looksComplete =
            r.report.find("Summary:") != std::string::npos &&
            !endsWith(r.report, "Incomplete report: out of memory.\n") &&
            r.report.find("Incomplete report: memory ran out") == std::string::npos;
        EXPECT_FALSE(looksComplete && r.report != clean.report && !namesSkippedDatabase)
            << "a failed run left a report that looks complete";
        ++tally.runFailed;
      }
      if (::testing::Test::HasFailure()) return tally;
    }
  }
  return tally;
}

void print(const char* what, const Tally& t) {
  std::printf(
      "%s: %llu allocations per run; %llu failure points tried: %llu same report, %llu the "
      "report on the console (-o not opened), %llu a database reported out of memory, %llu a "
      "failed run saying out of memory or naming what it could not open\n",
      what, static_cast<unsigned long long>(t.allocations),
      static_cast<unsigned long long>(t.tried), static_cast<unsigned long long>(t.same),
      static_cast<unsigned long long>(t.toConsole),
      static_cast<unsigned long long>(t.databaseReported),
      static_cast<unsigned long long>(t.runFailed));
}

class OwnAllocFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!MallocHookAvailable()) GTEST_SKIP() << "the sanitizer's allocator is in place";
  }
  TempDir data, work;
};

TEST_F(OwnAllocFaults, EveryRefusedAllocationOfAScanIsReportedOrHarmless) {
  for (const char* name : {"a.zdx", "b.zdx"}) {
    std::vector<FixtureNote> notes;
    for (unsigned i = 0; i < 4; ++i) {
      FixtureAttachment a;
      a.name = "doc" + std::to_string(i % 3) + ".pdf";
      a.fileSize = 3000 + i;
      a.storedSize = 2000 + i;
      a.sparse = true;
      notes.push_back(FixtureNote{{a}, 1, {}});
    }
    ASSERT_TRUE(MakeZdx(data.file(name), notes));
  }
  Tally t = tryEveryAllocation(data, work, {"-Z", "-v"});
  print("scan", t);
}

TEST_F(OwnAllocFaults, EveryRefusedAllocationOfAnAnalysisIsReportedOrHarmless) {
  std::string records = "HEADR* *0*100*0\n";
  for (int db = 0; db < 3; ++db) {
    records += "DBASE*db" + std::to_string(db) + ".zdx*1000*1\n";
    for (int i = 0; i < 5; ++i) {
      records += "ATTMT*" + std::to_string(13 + i) + "*name" + std::to_string(i) + ".doc*9*" +
                 std::to_string(4 + i) + "*" + std::to_string(2048 * (i + 1)) + "*1\n";
    }
  }
  records += "FOOTR*0\n";
  work.write("in.csv", records);
  // The JSON document too: its figures gather memory of their own as the records come.
  setenv("VELKEST_JSON", work.file("figures.json").c_str(), 1);
  Tally t = tryEveryAllocation(data, work, {"-Z", "-v", "-a", work.file("in.csv")});
  unsetenv("VELKEST_JSON");
  print("analysis", t);
}

}  // namespace
