// Memory exhausted in flight: for every allocation SQLite makes during a small run
// (start-up included), one run in which exactly that allocation fails, and one in which
// it and every later one fail. The run must never crash, and whenever an allocation was
// refused the outcome must say so: an "out of memory" status for the database it hit,
// a failing exit status, or, when SQLite absorbed the failure, the same report as a run
// without failures. Never a report that looks complete and is not.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "runtime/rt_testing.h"
#include "tests/faults/in_process_run.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zdx_fixture.h"

namespace {

void MakeServer(const TempDir& data) {
  for (const char* name : {"a.zdx", "b.zdx"}) {
    std::vector<FixtureNote> notes;
    for (unsigned i = 0; i < 6; ++i) {
      FixtureAttachment a;
      a.name = "doc" + std::to_string(i % 4) + ".pdf";
      a.fileSize = 3000 + i;
      a.storedSize = 2000 + i;
      a.sparse = i % 2 == 0;
      notes.push_back(FixtureNote{{a}, 1, {}});
    }
    ASSERT_TRUE(MakeZdx(data.file(name), notes));
  }
}

// Every status number a report names ("...: 0x112").
std::vector<std::string> StatusesNamed(const std::string& text) {
  std::vector<std::string> found;
  static const std::regex status(": 0x([0-9a-f]+)");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), status);
       it != std::sregex_iterator(); ++it) {
    found.push_back((*it)[1]);
  }
  return found;
}

class AllocFaults : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(RtSqliteAllocFaults(nullptr), 0); }
  TempDir data, work;
};

TEST_F(AllocFaults, EveryRefusedSqliteAllocationIsReportedOrHarmless) {
  MakeServer(data);
  RtSqliteAllocPlan plan;
  ASSERT_EQ(RtSqliteAllocFaults(&plan), 0);
  InProcessResult clean = RunInProcess(data.path().string(), work.path().string(), {"-Z"});
  ASSERT_EQ(clean.status, 0) << clean.report << clean.console;
  const uint64_t allocations = plan.calls;
  ASSERT_GT(allocations, 20u);

  uint64_t tried = 0, reported = 0, absorbed = 0;
  for (bool persistent : {false, true}) {
    for (uint64_t n = 1; n <= allocations; ++n) {
      plan = RtSqliteAllocPlan{};
      plan.failAt = n;
      plan.persistent = persistent;
      ASSERT_EQ(RtSqliteAllocFaults(&plan), 0);
      InProcessResult r = RunInProcess(data.path().string(), work.path().string(), {"-Z"});
      SCOPED_TRACE(std::string(persistent ? "every allocation from " : "allocation ") +
                   std::to_string(n) + " of " + std::to_string(allocations) + " refused\n" +
                   r.report + r.console);
      ++tried;
      if (plan.refused == 0) continue;  // this run allocated less
      // Any status it names is the one for lack of memory.
      for (const std::string& s : StatusesNamed(r.report + r.console)) EXPECT_EQ(s, "112");
      bool failedRun = r.status != 0;
      bool namedStatus =
          r.report.find(": 0x112") != std::string::npos ||
          r.report.find("Error: unable to search database.") != std::string::npos;
      bool skipped = r.report.find("Total DB's skipped due to errors:                  0") ==
                     std::string::npos;
      if (failedRun) {
        EXPECT_TRUE(r.console.find("Out of memory") != std::string::npos ||
                    r.report.find("0x112") != std::string::npos);
        ++reported;
      } else if (namedStatus) {
        EXPECT_TRUE(skipped) << "a database failed but the summary counts no error";
        ++reported;
      } else {
        EXPECT_EQ(r.report, clean.report)
            << "a refused allocation changed the figures silently";
        ++absorbed;
      }
      if (HasFailure()) return;
    }
  }
  std::printf(
      "SQLite allocations: %llu per run; %llu failure points tried, %llu reported,"
      " %llu absorbed with the same report\n",
      static_cast<unsigned long long>(allocations), static_cast<unsigned long long>(tried),
      static_cast<unsigned long long>(reported), static_cast<unsigned long long>(absorbed));
}

}  // namespace
