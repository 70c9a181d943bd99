// Fuzz target: the command line. Arbitrary argument vectors and VELKEST_BUCKETS values
// run through the whole program in-process, over a small fixed server.
//
// Input: pieces separated by NUL bytes. The first piece is the VELKEST_BUCKETS value
// (unset when empty); the others are the words after the program name. Every "/" in a
// word becomes "_", so the names the words give can only reach files of the work
// directory: -o must never truncate a file elsewhere.
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "tools/zdxwriter.h"

namespace {

constexpr size_t kMaxWords = 32;

// The text files of the fixture, rewritten before every input (an -o may have
// replaced one of them).
const std::vector<std::pair<std::string, std::string>> kTextFiles = {
    {"list.txt", "a.zdx\nsub/c.zdx\nmissing.zdx\nbad.zdx\n"},
    {"run.csv",
     "HEADR* *0*50*8\nDBASE*a.zdx*20*1\nATTMT*14*report.pdf*10*4*4096*2\n"
     "DBASE*b.zdx*8*0\nFOOTR*1\n"},
    {"runs.ind", "run.csv\nmissing.csv\nrun.csv\n"},
};

void addDatabase(const std::string& path, const std::vector<std::string>& names) {
  std::string error;
  std::unique_ptr<ZdxWriter> writer = ZdxWriter::Create(path, &error);
  if (!writer) FuzzFail("cannot create a fixture database", error);
  uint32_t note = 0;
  writer->AddNote(1, &note);
  uint32_t size = 1000;
  for (const std::string& name : names) {
    uint32_t object = 0;
    writer->AddObject(0, size, nullptr, &object);
    writer->AddAttachmentItem(note, name, object, size * 2, 2, 0);
    size *= 7;
  }
  if (!writer->Close()) FuzzFail("cannot write a fixture database", writer->error());
}

// The server: three databases (one in a subdirectory) and one that is not a ZDX file.
const std::string& dataDirectory() {
  static std::string data;
  if (!data.empty()) return data;
  data = FuzzWorkDir() + "/data";
  mkdir(data.c_str(), 0755);
  mkdir((data + "/sub").c_str(), 0755);
  addDatabase(data + "/a.zdx", {"report.pdf", "photo.jpg", "report.pdf"});
  addDatabase(data + "/b.zdx", {"photo.jpg", "slides.ppt"});
  addDatabase(data + "/sub/c.zdx", {"notes.txt"});
  FuzzWriteFile(data + "/bad.zdx", "not a database at all");
  return data;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& dir = FuzzWorkDir();
  const std::string& server = dataDirectory();
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> pieces = FuzzSplit(bytes, '\0', kMaxWords + 1);

  std::string buckets(pieces[0]);
  if (buckets.empty()) {
    unsetenv("VELKEST_BUCKETS");
  } else {
    setenv("VELKEST_BUCKETS", buckets.c_str(), 1);
  }
  std::vector<std::string> args;
  for (size_t i = 1; i < pieces.size(); ++i) {
    std::string word(pieces[i]);
    std::replace(word.begin(), word.end(), '/', '_');
    args.push_back(word);
  }

  std::vector<std::string> keep{"data"};
  for (const auto& [name, text] : kTextFiles) {
    FuzzWriteFile(dir + "/" + name, text);
    keep.push_back(name);
  }
  FuzzRunVelkest(args, server);
  FuzzClearDirectory(dir, keep);
  unsetenv("VELKEST_BUCKETS");
  return 0;
}
