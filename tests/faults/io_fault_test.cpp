// Disk faults in flight: for every read, file-size query and open SQLite makes while
// velkest scans a small server, one run in which exactly that call fails (a disk read
// error, a read cut short, a failed size query, a failed open). Each fault must be
// reported for the database it hit, which is counted as skipped; the other databases
// are counted exactly as in a run without faults, and the run completes with status 0.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/faults/fault_vfs.h"
#include "tests/faults/in_process_run.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zdx_fixture.h"

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> kDatabases = {"a.zdx", "b.zdx", "mail/c.zdx"};

// Enough notes and real object bytes for several pages, overflow pages included.
void MakeServer(const TempDir& data) {
  for (size_t d = 0; d < kDatabases.size(); ++d) {
    std::vector<FixtureNote> notes;
    for (unsigned i = 0; i < 12 + 6 * d; ++i) {
      FixtureAttachment a;
      a.name = "file" + std::to_string(i % 7) + ".txt";
      a.fileSize = 2000 + i;
      a.storedSize = i % 3 == 0 ? 5000 + 100 * i : 900 + i;
      a.sparse = i % 3 != 0;
      notes.push_back(FixtureNote{{a}, 1, {}});
    }
    ASSERT_TRUE(MakeZdx(data.file(kDatabases[d]), notes));
  }
  // One database in write-ahead-log mode, as a server might leave it.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(data.file("b.zdx").c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
}

// The table row of a database (its line starting with its path; ours are short), or "".
std::string Row(const std::string& report, const std::string& name) {
  size_t at = report.find("\n" + name + " ");
  if (at == std::string::npos) return "";
  return report.substr(at + 1, report.find('\n', at + 1) - at - 1);
}

// The "Num Files" column of a table row.
int64_t FilesInRow(const std::string& row) {
  std::istringstream words(row);
  std::string name, size, unit, newSize, newUnit;
  int64_t files = -1;
  words >> name >> size >> unit >> newSize >> newUnit >> files;
  return files;
}

const char* KindName(FaultKind kind) {
  switch (kind) {
    case FaultKind::ReadError:
      return "read error";
    case FaultKind::ShortRead:
      return "short read";
    case FaultKind::FileSizeError:
      return "file-size error";
    case FaultKind::OpenError:
      return "open error";
    default:
      return "none";
  }
}

TEST(IoFaults, EveryFailingReadSizeOrOpenIsReportedForItsDatabaseAndTheRunCompletes) {
  TempDir data, work;
  MakeServer(data);
  FaultPlan plan;
  FaultVfs vfs(&plan);
  InProcessResult clean = RunInProcess(data.path().string(), work.path().string(), {"-Z"});
  ASSERT_EQ(clean.status, 0) << clean.report << clean.console;
  ASSERT_EQ(ReportNumber(clean.report, "Total DB's skipped due to errors:"), 0) << clean.report;
  for (const std::string& name : kDatabases) ASSERT_NE(Row(clean.report, name), "") << name;
  const uint64_t reads = plan.reads, sizes = plan.sizes, opens = plan.opens;
  ASSERT_GT(reads, 10u);

  uint64_t survived = 0;
  for (FaultKind kind : {FaultKind::ReadError, FaultKind::ShortRead, FaultKind::FileSizeError,
                         FaultKind::OpenError}) {
    uint64_t calls = kind == FaultKind::FileSizeError ? sizes
                     : kind == FaultKind::OpenError   ? opens
                                                      : reads;
    for (uint64_t n = 1; n <= calls; ++n) {
      plan = FaultPlan{};
      plan.kind = kind;
      plan.failAt = n;
      InProcessResult r = RunInProcess(data.path().string(), work.path().string(), {"-Z"});
      SCOPED_TRACE(std::string(KindName(kind)) + " at call " + std::to_string(n) + " of " +
                   std::to_string(calls) + "\n" + r.report + r.console);
      ASSERT_TRUE(plan.fired);
      std::string hit = fs::path(plan.firedPath).filename().string();
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(ReportNumber(r.report, "Total DB's skipped due to errors:"), 1);
      // Named with its status when it did not open; otherwise the search failed and
      // the database has no row.
      std::string relative;
      for (const std::string& name : kDatabases) {
        if (fs::path(name).filename() == hit) relative = name;
      }
      ASSERT_NE(relative, "") << plan.firedPath;
      bool openFailed =
          r.report.find("Error opening database " + relative + ": 0x") != std::string::npos;
      bool searchFailed =
          r.report.find("Error: unable to search database.") != std::string::npos;
      EXPECT_TRUE(openFailed || searchFailed);
      EXPECT_EQ(Row(r.report, relative), "");
      for (const std::string& name : kDatabases) {
        if (name != relative) {
          EXPECT_EQ(Row(r.report, name), Row(clean.report, name)) << name;
        }
      }
      // Nothing of the failed database is counted, not even what was read before.
      EXPECT_EQ(ReportNumber(r.report, "Total Attachments found:"),
                ReportNumber(clean.report, "Total Attachments found:") -
                    FilesInRow(Row(clean.report, relative)));
      if (!HasFailure()) ++survived;
      if (HasFailure()) return;
    }
  }
  std::printf(
      "I/O faults: %llu injected (reads %llu, file sizes %llu, opens %llu), %llu survived\n",
      static_cast<unsigned long long>(2 * reads + sizes + opens),
      static_cast<unsigned long long>(reads), static_cast<unsigned long long>(sizes),
      static_cast<unsigned long long>(opens), static_cast<unsigned long long>(survived));
}

}  // namespace
