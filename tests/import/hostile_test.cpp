// zdx import of hostile mail: the Go mail library's low-quality messages, random bytes, a
// line of 200 MB (in a header and in a body; a sparse file, so it costs no disk), parts
// nested thousands deep and a large base64 part. None may crash, hang or take memory in
// proportion to its size; each imports as far as it can and says what went wrong.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "tests/import/import_support.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

constexpr uint64_t kBigLine = 200ull << 20;

// Writes head, then a hole of size zero bytes (one line without a line end), then tail.
void WriteSparse(const std::string& path, const std::string& head, uint64_t size,
                 const std::string& tail) {
  fs::create_directories(fs::path(path).parent_path());
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, head.data(), head.size()), static_cast<ssize_t>(head.size()));
  ASSERT_EQ(::pwrite(fd, tail.data(), tail.size(), static_cast<off_t>(head.size() + size)),
            static_cast<ssize_t>(tail.size()));
  ::close(fd);
}

RunResult ImportLean(const std::string& source, const std::string& dataDir,
                     long* peakMb = nullptr) {
  RunSpec spec;
  spec.args = {"import", source, dataDir};
  // A small quarantine in the sanitizer build, so the peak shows the program's own need.
  spec.env = {{"ASAN_OPTIONS", "quarantine_size_mb=16:detect_leaks=1"}};
  if (peakMb == nullptr) return RunZdx(spec);
  // In a child of its own, so the peak is this import's (and the child's) alone.
  int pipeFd[2];
  if (pipe(pipeFd) != 0) return RunResult();
  pid_t pid = fork();
  if (pid == 0) {
    RunResult r = RunZdx(spec);
    std::string text = std::to_string(r.exitCode) + "\n" + r.out + "\x01" + r.err;
    ssize_t unused = write(pipeFd[1], text.data(), text.size());
    (void)unused;
    _exit(0);
  }
  close(pipeFd[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t got; (got = read(pipeFd[0], buffer, sizeof buffer)) > 0;)
    text.append(buffer, got);
  close(pipeFd[0]);
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  *peakMb = usage.ru_maxrss / 1024;
  RunResult r;
  size_t nl = text.find('\n'), mark = text.find('\x01');
  if (nl == std::string::npos || mark == std::string::npos) return r;
  r.exitCode = std::stoi(text.substr(0, nl));
  r.out = text.substr(nl + 1, mark - nl - 1);
  r.err = text.substr(mark + 1);
  return r;
}

}  // namespace

TEST(ImportHostile, LowQualityAndOddRealMailImportsAsFarAsItCan) {
  TempDir dir;
  std::vector<std::string> files = FilesIn(std::string(kEnmimeMail) + "/low-quality");
  for (const std::string& f : FilesIn(kPythonMail, "msg_")) files.push_back(f);
  ASSERT_GT(files.size(), 50u);
  for (const std::string& f : files) {
    fs::create_directories(dir.file("src"));
    fs::copy_file(f, dir.file("src/" + fs::path(f).filename().string() + ".eml"));
  }
  RunResult r = Import(dir.file("src"), dir.file("server"));
  EXPECT_EQ(r.exitCode, 3) << r.err;
  EXPECT_NE(r.out.find(std::to_string(files.size()) + " messages"), std::string::npos) << r.out;
  RunSpec list;
  list.args = {"list", dir.file("server/src.zdx")};
  EXPECT_EQ(RunZdx(list).exitCode, 0);
}

TEST(ImportHostile, RandomBytesNestingAndBigPartsStayBounded) {
  TempDir dir;
  std::string random(1 << 20, '\0');
  uint32_t seed = 7;
  for (char& c : random) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 16);
  std::string nested = "From: a@b\nMIME-Version: 1.0\n";
  for (int i = 0; i < 5000; ++i) {
    nested += "Content-Type: multipart/mixed; boundary=\"b" + std::to_string(i) + "\"\n\n--b" +
              std::to_string(i) + "\n";
  }
  nested += "Content-Type: application/octet-stream\n\nx\n";
  std::string bomb =
      "From: a@b\nMIME-Version: 1.0\nContent-Type: application/zip; "
      "name=\"bomb.zip\"\nContent-Transfer-Encoding: base64\n\n";
  const size_t kBombLines = 400000;  // 30 MB of base64 that decodes to zero bytes
  std::string line(76, 'A');
  line += '\n';
  bomb.reserve(bomb.size() + kBombLines * line.size());
  for (size_t i = 0; i < kBombLines; ++i) bomb += line;

  dir.write("src/random.eml", random);
  dir.write("src/nested.eml", nested);
  dir.write("src/bomb.eml", bomb);
  dir.write("box/random.mbox", "From x Mon Jan  1 00:00:00 2024\n" + random + "\nFrom y\n" +
                                   random.substr(0, 4096));

  RunResult r = ImportLean(dir.file("src"), dir.file("out-src"));
  EXPECT_EQ(r.exitCode, 3) << r.err;
  EXPECT_NE(r.out.find("3 messages"), std::string::npos) << r.out;
  EXPECT_NE(ListedAttachments(dir.file("out-src/src.zdx"))
                .find("\t" + std::to_string(kBombLines * 57) + "\tbomb.zip\n"),
            std::string::npos);
  r = ImportLean(dir.file("box"), dir.file("out-box"));
  EXPECT_EQ(r.exitCode, 3) << r.err;
  EXPECT_NE(r.out.find("1 mailbox into " + dir.file("out-box") + ": 2 messages"),
            std::string::npos)
      << r.out;
}

TEST(ImportHostile, LinesOf200MbStayBoundedAndTheNextMessageIsRead) {
  TempDir dir;
  const std::string head = "From x Mon Jan  1 00:00:00 2024\n";
  WriteSparse(dir.file("box/header-line.mbox"), head + "Subject: ", kBigLine,
              "\n\nbody\n" + head + "Subject: after\n\nstill read\n");
  WriteSparse(dir.file("box/body-line.mbox"),
              head +
                  "Content-Type: application/octet-stream; name=\"z.bin\"\n"
                  "Content-Transfer-Encoding: base64\n\n",
              kBigLine, "\n" + head + "Subject: after\n\nstill read\n");
  long peakMb = 0;
  RunResult r = ImportLean(dir.file("box"), dir.file("out-box"), &peakMb);
  EXPECT_EQ(r.exitCode, 3) << r.err;
  // Every message after a hostile one is still read.
  EXPECT_NE(r.out.find("2 mailboxes into " + dir.file("out-box") + ": 4 messages"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.err.find("header-line.mbox, message at byte 0: 1 overlong line (the first of " +
                       std::to_string(kBigLine + 9) + " bytes"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("body-line.mbox, message at byte 0: 1 overlong line"), std::string::npos)
      << r.err;
  // Far below the 200 MB line, and the 30 MB part.
  EXPECT_LT(peakMb, 100) << "peak resident size of zdx import";
}
