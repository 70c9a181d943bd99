// Reading a mail store on several worker threads says exactly what one thread says: the
// same report, data file, standard error and exit status, byte for byte, for 1, 2 and 8
// threads, with mailboxes that finish out of walk order (a large mbox first), a mailbox
// that cannot be read, damaged messages, duplicates across mailboxes and a -p sample.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/run_binary.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// A message with one base64 attachment of `size` bytes made from `seed`.
std::string Message(int seed, size_t size, const std::string& name) {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string body;
  for (size_t i = 0; i < size / 3 * 4; ++i) {
    body += kAlphabet[(i * 7 + static_cast<size_t>(seed) * 13) % 64];
    if (i % 76 == 75) body += '\n';
  }
  return "From: a@example.org\nSubject: m" + std::to_string(seed) +
         "\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"b\"\n\n--b\n"
         "Content-Type: text/plain\n\nhello\n--b\nContent-Type: application/pdf; name=\"" +
         name + "\"\nContent-Transfer-Encoding: base64\n\n" + body + "\n--b--\n";
}

void MakeStore(const std::string& root) {
  // A large mbox first in the walk, read in pieces (it is over 16 MB), so the small
  // mailboxes after it finish first.
  fs::create_directories(root);
  std::ofstream mbox(root + "/a-large.mbox");
  for (int i = 0; i < 700; ++i)
    mbox << "From a@b Mon Jan  1 00:00:00 2024\n" << Message(i % 40, 20000, "r.pdf") << "\n";
  mbox.close();
  for (int user = 0; user < 12; ++user) {
    const std::string box = root + "/user" + std::to_string(user);
    for (const char* sub : {"cur", "new", "tmp"}) fs::create_directories(box + "/" + sub);
    for (int m = 0; m < 6; ++m) {
      std::ofstream(box + "/cur/" + std::to_string(m) + ".host:2,S") << Message(
          user * 3 + m, 3000 + static_cast<size_t>(m) * 500, "f" + std::to_string(m) + ".pdf");
    }
    // A damaged message: its attachment ends in the middle of a base64 group.
    std::ofstream(box + "/new/9.host") << Message(user, 3000, "cut.pdf").substr(0, 600);
  }
  // A mailbox whose cur/ cannot be listed (as nobody).
  fs::permissions(root + "/user5/cur", fs::perms::none);
}

TEST(MailThreads, EveryThreadCountSaysWhatOneThreadSays) {
  TempDir dir;
  const std::string store = dir.file("store");
  MakeStore(store);
  for (const auto& e : fs::recursive_directory_iterator(dir.path())) {
    if (e.path() == store + "/user5/cur") continue;
    fs::permissions(e.path(), fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::add);
  }
  fs::permissions(dir.path(),
                  fs::perms::others_read | fs::perms::others_exec | fs::perms::others_write,
                  fs::perm_options::add);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-v", store}, {"-p", "50", store}, {"-c", "-Z", store}}) {
    std::string first;
    for (const char* threads : {"1", "2", "8"}) {
      fs::create_directories(dir.file(std::string("run") + threads));
      fs::permissions(dir.file(std::string("run") + threads), fs::perms::all);
      RunSpec spec;
      spec.args = args;
      spec.env = {{"ZDX_LOG", "/dev/null"}, {"VELKEST_THREADS", threads}};
      spec.cwd = dir.file(std::string("run") + threads);
      spec.unprivileged = true;
      spec.timeoutSeconds = 300;
      RunResult r = RunVelkest(spec);
      std::string said = std::to_string(r.exitCode) + "\n" + r.out + r.err;
      for (const auto& e : fs::directory_iterator(spec.cwd)) {
        std::ifstream in(e.path());
        said += std::string(std::istreambuf_iterator<char>(in), {});
        fs::remove(e.path());
      }
      // The data file is named after the time it was made.
      said = std::regex_replace(said, std::regex("VELKEST_[0-9_-]+\\.csv"), "VELKEST_.csv");
      if (first.empty()) {
        first = said;
        EXPECT_EQ(r.exitCode, 3) << r.err;
      } else {
        EXPECT_TRUE(said == first) << args[0] << " with " << threads << " threads said:\n"
                                   << said.substr(0, 3000);
      }
    }
  }
}

}  // namespace
