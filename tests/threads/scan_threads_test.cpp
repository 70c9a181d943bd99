// The server scan with several worker threads says exactly what the serial scan says:
// the same report, the same standard error, the same exit status and the same data file,
// byte for byte, whatever the number of threads. The server mixes what makes databases
// finish out of walk order (a large database first, small ones after, databases that
// fail at once) with what must keep its place in the walk: failures, damaged notes,
// missing objects, cross-database duplicates, the sampling draws of -p and a list that
// names one database twice. An interrupted run tells the databases of a prefix of the
// walk, as the serial scan does, never one out of its turn.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/run_binary.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zdx_fixture.h"
#include "tools/zdxwriter.h"

namespace fs = std::filesystem;

namespace {

// A database of `notes` notes with one attachment each, found before every other one of
// the directory walk, so that the databases after it finish first.
void writeLargeDatabase(const std::string& path, int notes) {
  std::vector<FixtureNote> all;
  for (int i = 0; i < notes; ++i) {
    FixtureAttachment a;
    a.name = "scan-" + std::to_string(i % 97) + ".pdf";
    a.fileSize = 1000 + static_cast<uint32_t>(i % 97);
    a.storedSize = a.fileSize;
    FixtureNote note;
    note.attachments = {a};
    all.push_back(note);
  }
  ASSERT_TRUE(MakeZdx(path, all));
}

// Damaged note values and an attachment whose object is missing, between sound ones.
void writeDamagedDatabase(const std::string& path) {
  std::string error;
  auto writer = ZdxWriter::Create(path, &error);
  ASSERT_TRUE(writer) << error;
  uint32_t note = 0, object = 0;
  ASSERT_TRUE(writer->AddObject(0, 2048, nullptr, &object));
  ASSERT_TRUE(writer->AddNote(1, &note));
  ASSERT_TRUE(writer->AddAttachmentItem(note, "fine.txt", object, 5000, 0, 0));
  ASSERT_TRUE(writer->AddNote(1, &note));
  ASSERT_TRUE(writer->AddRawItem(note, "$FILE", std::string("\x03\x00", 2) + "0123456789"));
  ASSERT_TRUE(writer->AddNote(1, &note));
  ASSERT_TRUE(writer->AddAttachmentItem(note, "lost.bin", 999, 10, 0, 0));
  ASSERT_TRUE(writer->AddNote(1, &note));
  ASSERT_TRUE(writer->AddAttachmentItem(note, "fine-again.txt", object, 5000, 0, 0));
  ASSERT_TRUE(writer->Close()) << writer->error();
}

// The server, made once: a generated one with duplicates across its databases, and
// databases that fail to open or read in between.
class Server {
 public:
  Server() {
    const fs::path root = dir.path();
    RunSpec spec;
    spec.args = {"gen",  root.string(),  "--databases", "16",     "--attachments",
                 "1500", "--duplicates", "30",          "--seed", "11"};
    RunResult gen = RunZdx(spec);
    EXPECT_EQ(gen.exitCode, 0) << gen.err;
    writeLargeDatabase(dir.file("0-large.zdx"), 400);
    writeDamagedDatabase(dir.file("mail/m-damaged.zdx"));
    dir.write("mail/g-empty.zdx", "");
    dir.write("mail/t-random.zdx", std::string(8192, '\x5a'));
    dir.write("apps/notes.txt", "not a database\n");
    // Every database twice (some connections to one file are open at once), the failing
    // ones, a database that is not there, a line too long for a path, and CR LF.
    std::string list;
    for (int pass = 0; pass < 2; ++pass) {
      for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.path().extension() == ".zdx") {
          list += fs::relative(entry.path(), root).string() + (pass == 0 ? "\n" : "\r\n");
        }
      }
      if (pass == 0) list += "nowhere.zdx\n" + std::string(300, 'x') + ".zdx\n";
    }
    dir.write("list.txt", list);
  }
  TempDir dir;
};

struct Outcome {
  int exitCode;
  std::string out;
  std::string err;
  std::string dataFile;
};

// The one data file a run left in its working directory ("" when none).
std::string dataFileIn(const TempDir& work) {
  for (const auto& entry : fs::directory_iterator(work.path())) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("VELKEST_", 0) == 0) return work.read(name);
  }
  return "";
}

Outcome scan(const Server& server, const std::vector<std::string>& args,
             const std::map<std::string, std::string>& env, int threads) {
  TempDir work;
  std::vector<std::string> all;
  for (const std::string& a : args) {
    all.push_back(a == "LIST" ? server.dir.file("list.txt") : a);
  }
  RunSpec spec;
  spec.args = all;
  spec.cwd = work.path().string();
  spec.env = {{"ZDX_DATA_DIR", server.dir.path().string()},
              {"ZDX_LOG", work.file("server.log")},
              {"VELKEST_THREADS", std::to_string(threads)}};
  spec.env.insert(env.begin(), env.end());
  RunResult r = RunVelkest(spec);
  // The data file's name holds the time of the run, which the report names.
  static const std::regex stamp("VELKEST_[0-9_-]+\\.csv");
  return Outcome{r.exitCode, std::regex_replace(r.out, stamp, "VELKEST_<time>.csv"), r.err,
                 dataFileIn(work)};
}

struct Case {
  const char* name;
  std::vector<std::string> args;  // "LIST" stands for the list's path
  std::map<std::string, std::string> env = {};
};

// Named by its name in test listings, not by its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ScanThreads : public ::testing::TestWithParam<Case> {
 protected:
  static void SetUpTestSuite() { server = std::make_unique<Server>(); }
  static void TearDownTestSuite() { server.reset(); }
  static std::unique_ptr<Server> server;
};
std::unique_ptr<Server> ScanThreads::server;

TEST_P(ScanThreads, EveryThreadCountSaysWhatTheSerialScanSays) {
  const Outcome serial = scan(*server, GetParam().args, GetParam().env, 1);
  // The runs must have something to agree on: every kind of database was met.
  EXPECT_NE(serial.out.find("0-large.zdx"), std::string::npos) << serial.out;
  EXPECT_NE(serial.out.find("Error opening database"), std::string::npos) << serial.out;
  for (int threads : {2, 8}) {
    SCOPED_TRACE("VELKEST_THREADS=" + std::to_string(threads));
    const Outcome parallel = scan(*server, GetParam().args, GetParam().env, threads);
    EXPECT_EQ(parallel.exitCode, serial.exitCode);
    EXPECT_EQ(parallel.out, serial.out);
    EXPECT_EQ(parallel.err, serial.err);
    EXPECT_EQ(parallel.dataFile, serial.dataFile);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ScanThreads,
    ::testing::Values(Case{"Directory", {}}, Case{"DirectoryVerbose", {"-v"}},
                      Case{"DirectorySampledDataFile", {"-p", "40", "-c"}},
                      Case{"DirectoryVerboseDataFileNoHistogram", {"-v", "-c", "-Z"}},
                      Case{"List", {"-i", "LIST"}},
                      Case{"ListSampledVerboseDataFile",
                           {"-i", "LIST", "-p", "60", "-v", "-c"}},
                      // The workers read and hash the objects' content.
                      Case{"DirectoryContentMatch", {"-c"}, {{"VELKEST_MATCH", "content"}}}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

// velkest -i list -o report.txt on 8 threads, its list a named pipe fed whole and kept
// open: the walk cannot end before the signal, and many databases are in flight when it
// comes.
TEST(ScanThreadsInterrupted, TellsAPrefixOfTheWalkAndNothingAfterIt) {
  Server server;
  TempDir work;
  const std::string list = server.dir.read("list.txt");
  // The serial run reads the same list under the same name (the report names it), as a
  // plain file.
  work.write("list.fifo", list);
  const std::string serialReport = [&] {
    RunSpec spec;
    spec.args = {"-i", work.file("list.fifo"), "-o", work.file("serial.txt")};
    spec.env = {{"ZDX_DATA_DIR", server.dir.path().string()},
                {"ZDX_LOG", work.file("server.log")},
                {"VELKEST_THREADS", "1"}};
    EXPECT_EQ(RunVelkest(spec).exitCode, 0);
    return work.read("serial.txt");
  }();
  fs::remove(work.file("list.fifo"));
  ASSERT_EQ(mkfifo(work.file("list.fifo").c_str(), 0600), 0);
  pid_t pid = fork();
  if (pid == 0) {
    int devNull = open("/dev/null", O_WRONLY);
    dup2(devNull, 1);
    dup2(devNull, 2);
    setenv("ZDX_DATA_DIR", server.dir.path().string().c_str(), 1);
    setenv("ZDX_LOG", work.file("server.log").c_str(), 1);
    setenv("VELKEST_THREADS", "8", 1);
    const std::string fifo = work.file("list.fifo"), report = work.file("report.txt");
    execl(VELKEST_BIN, VELKEST_BIN, "-i", fifo.c_str(), "-o", report.c_str(), nullptr);
    _exit(127);
  }
  int fd = open(work.file("list.fifo").c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, list.data(), list.size()), static_cast<ssize_t>(list.size()));
  // The first database told: its row is in the report (flushed after each database).
  bool told = false;
  for (int tick = 0; tick < 3000 && !told; ++tick) {
    told = work.read("report.txt").find(".zdx") != std::string::npos;
    if (!told) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGINT);
  close(fd);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(told);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGINT) << status;

  const std::string incomplete = "\nIncomplete report: the run was interrupted.\n";
  std::string report = work.read("report.txt");
  ASSERT_GE(report.size(), incomplete.size());
  ASSERT_EQ(report.substr(report.size() - incomplete.size()), incomplete) << report;
  report.resize(report.size() - incomplete.size());
  EXPECT_EQ(serialReport.compare(0, report.size(), report), 0) << "interrupted:\n"
                                                               << report << "\nserial:\n"
                                                               << serialReport;
}

}  // namespace
