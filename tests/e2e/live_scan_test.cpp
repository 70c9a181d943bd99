// A live server: writer processes keep adding and deleting documents with attachments
// (write-ahead-log and rollback-journal databases) while the real velkest scans the
// same server again and again. Every scan must complete, count every database, find
// every attachment's object (each database is one snapshot), and leave no file behind;
// no writer may see an error.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/bad_input_support.h"
#include "tests/e2e/live_writer.h"
#include "tests/support/zdx_fixture.h"

namespace fs = std::filesystem;

namespace {

struct LiveDatabase {
  std::string name;
  bool wal;
  bool written;
};

const std::vector<LiveDatabase> kServer = {
    {"wal1.zdx", true, true},       {"mail/wal2.zdx", true, true},
    {"journal1.zdx", false, true},  {"mail/journal2.zdx", false, true},
    {"quiet_wal.zdx", true, false}, {"quiet.zdx", false, false},
};

std::vector<FixtureNote> Seed(unsigned n) {
  std::vector<FixtureNote> notes;
  for (unsigned i = 0; i < n; ++i) {
    FixtureAttachment a;
    a.name = "seed" + std::to_string(i) + ".txt";
    a.fileSize = 1000 + i;
    a.storedSize = 900 + i;
    notes.push_back(FixtureNote{{a}, 1, {}});
  }
  return notes;
}

void SetWal(const std::string& path) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
}

// Files beside the databases: -wal, -shm, -journal. A writer's journal may vanish while
// the tree is listed: its path is taken apart lexically, never looked up again.
std::vector<std::string> SideFiles(const fs::path& root) {
  std::vector<std::string> found;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    std::string name = e.path().filename().string();
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
      std::string s(suffix);
      if (name.size() > s.size() && name.compare(name.size() - s.size(), s.size(), s) == 0) {
        found.push_back(e.path().lexically_relative(root).string());
      }
    }
  }
  return found;
}

bool WaitFor(const std::string& path, int seconds) {
  for (int i = 0; i < seconds * 100; ++i) {
    if (access(path.c_str(), F_OK) == 0) return true;
    usleep(10000);
  }
  return false;
}

class LiveServerTest : public ServerTest {};

TEST_F(LiveServerTest, ScansWhileWritersAddAndDeleteSeeConsistentSnapshotsAndDisturbNoWriter) {
  for (const LiveDatabase& db : kServer) {
    ASSERT_TRUE(MakeZdx(data.file(db.name), Seed(5)));
    if (db.wal) SetWal(data.file(db.name));
  }
  ASSERT_TRUE(SideFiles(data.path()).empty());

  std::vector<pid_t> writers;
  std::vector<WriterPlan> plans;
  for (size_t i = 0; i < kServer.size(); ++i) {
    if (!kServer[i].written) continue;
    std::string tag = "writer" + std::to_string(i);
    plans.push_back(WriterPlan{data.file(kServer[i].name), work.file(tag + ".ready"),
                               work.file("stop"), work.file(tag + ".count"),
                               static_cast<unsigned>(i + 1)});
  }
  for (const WriterPlan& plan : plans) writers.push_back(StartWriter(plan));
  for (const WriterPlan& plan : plans)
    ASSERT_TRUE(WaitFor(plan.readyFile, 10)) << plan.database;

  // Scan for a few seconds; each scan must end by itself well within its timeout.
  const auto start = std::chrono::steady_clock::now();
  int scans = 0;
  int64_t attachments = 0;
  std::string failures;
  do {
    RunSpec spec;
    spec.args = {"-Z"};
    spec.env = {{"ZDX_DATA_DIR", data.path().string()}, {"ZDX_LOG", work.file("server.log")}};
    spec.cwd = work.path().string();
    spec.timeoutSeconds = 30;
    RunResult r = RunVelkest(spec);
    ++scans;
    EXPECT_FALSE(r.timedOut) << "scan " << scans << " hung";
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(Analyzed(r.out), static_cast<int64_t>(kServer.size())) << r.out;
    EXPECT_EQ(Skipped(r.out), 0) << r.out;
    EXPECT_EQ(r.out.find("Error"), std::string::npos) << r.out;  // no 0x10a, 0x115, ...
    attachments += Attachments(r.out);
    // Quiet databases and rollback-journal ones never get a log or shared memory.
    for (const std::string& side : SideFiles(data.path())) {
      bool writerLog =
          side.find("wal") != std::string::npos && side.find("quiet") == std::string::npos;
      bool writerJournal = side.find("journal") != std::string::npos &&
                           side.find("quiet") == std::string::npos && side.size() > 8 &&
                           side.substr(side.size() - 8) == "-journal";
      EXPECT_TRUE(writerLog || writerJournal) << "scan left " << side;
    }
    if (HasFailure()) break;
  } while (std::chrono::steady_clock::now() - start < std::chrono::seconds(3));

  std::ofstream(work.file("stop")) << "stop\n";
  uint64_t commits = 0;
  for (size_t i = 0; i < writers.size(); ++i) {
    int status = 0;
    ASSERT_EQ(waitpid(writers[i], &status, 0), writers[i]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << plans[i].database << " writer saw an error (status " << status << ")";
    std::ifstream count(plans[i].countFile);
    uint64_t n = 0;
    count >> n;
    commits += n;
  }
  // Writers that closed cleanly take their files with them; nothing else is left.
  EXPECT_TRUE(SideFiles(data.path()).empty());
  EXPECT_GT(commits, 0u);
  std::printf(
      "live server: %d scans, %d databases scanned (%d being written), %lld attachments"
      " counted, %llu writer commits\n",
      scans, scans * static_cast<int>(kServer.size()), scans * 4,
      static_cast<long long>(attachments), static_cast<unsigned long long>(commits));
  RecordProperty("scans", scans);
}

}  // namespace
