// The options of the command line, each opening its file as it is met.
#include "startup/options.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "datafile/record_fields.h"
#include "datafile/writer.h"
#include "runtime/rt.h"

namespace {

constexpr uint16_t kDefaultPercent = 50;

// Copies the word up to its first white-space character into givenName. False when
// it does not fit: such names are refused rather than cut, since a cut name would
// open (or create) some other file.
bool takeGivenName(const char* word, char* givenName) {
  size_t length = 0;
  while (word[length] != '\0' && !std::isspace(static_cast<unsigned char>(word[length])))
    ++length;
  if (length >= FILE_NAME_CAPACITY) return false;
  std::memcpy(givenName, word, length);
  givenName[length] = '\0';
  return true;
}

class OptionParser {
 public:
  OptionParser(Run& run, ParsedInput& input) : run_(run), input_(input) {}
  Parse parse(int argc, char** argv);

 private:
  void refuseName(const char* word) {
    ConsolePrintf(run_.out, "Unable to open file %s\n", word);
  }

  // Builds the full path of a typed name; the call's status becomes the current status.
  bool constructPath(const char* name, char* fullPath) {
    RtStatus status = RtPathConstruct(nullptr, nullptr, name, fullPath, FILE_NAME_CAPACITY);
    input_.status = status;
    return status == 0;
  }

  // Replaces an earlier file of the same option: only the last one is used.
  void replaceFile(FILE*& slot, FILE* file) {
    if (slot != nullptr && std::fclose(slot) != 0) run_.out.writeFailed = true;
    slot = file;
  }

  Parse openInputOption(const char* word, char* fullPath, FILE*& slot, bool analyzer);
  void openOutputOption(const char* word);
  void openDataFileOption();
  int takeSampling(int index, int argc, char** argv);

  Run& run_;
  ParsedInput& input_;
};

// -a and -i: an input that cannot be opened ends the run. The analyzer's input is a
// text list when its name contains ".ind" (or an earlier -a made the run indirect),
// otherwise a data file read as bytes.
Parse OptionParser::openInputOption(const char* word, char* fullPath, FILE*& slot,
                                    bool analyzer) {
  char givenName[FILE_NAME_CAPACITY];
  if (!takeGivenName(word, givenName)) {
    refuseName(word);
    return Parse::EarlyEnd;
  }
  if (analyzer && std::strstr(givenName, ".ind") != nullptr) {
    run_.settings.flags |= FLAG_INDIRECT;
  }
  bool binary = analyzer && !(run_.settings.flags & FLAG_INDIRECT);
  FILE* file = nullptr;
  if (constructPath(givenName, fullPath)) file = std::fopen(fullPath, binary ? "rb" : "r");
  if (file == nullptr) {
    ConsolePrintf(run_.out, "Unable to open file %s\n",
                  fullPath[0] != '\0' ? fullPath : givenName);
    return Parse::EarlyEnd;
  }
  replaceFile(slot, file);
  return Parse::Continue;
}

void OptionParser::openOutputOption(const char* word) {
  char givenName[FILE_NAME_CAPACITY];
  if (!takeGivenName(word, givenName)) {
    refuseName(word);
    return;
  }
  FILE* file = nullptr;
  if (constructPath(givenName, run_.files.outputPath))
    file = std::fopen(run_.files.outputPath, "w");
  if (file == nullptr) {
    ConsolePrintf(run_.out, "Unable to open file %s\n", givenName);
    return;
  }
  replaceFile(run_.files.outputFile, file);
  run_.files.outputFileOpened = true;
}

void OptionParser::openDataFileOption() {
  char name[FILE_NAME_CAPACITY];
  MakeDataFileName(name, sizeof name);
  FILE* file = nullptr;
  if (constructPath(name, run_.files.dataFilePath))
    file = std::fopen(run_.files.dataFilePath, "w");
  if (file == nullptr) {
    ConsolePrintf(run_.out, "Unable to open file %s\n",
                  run_.files.dataFilePath[0] != '\0' ? run_.files.dataFilePath : name);
    // The run still reports, but the data file asked for is lost: say so in the status.
    run_.failed = true;
    return;
  }
  replaceFile(run_.files.dataFile, file);
}

// -p [percent]: returns how many words it consumed after the option itself.
int OptionParser::takeSampling(int index, int argc, char** argv) {
  RunSettings& settings = run_.settings;
  settings.flags |= FLAG_SAMPLE;
  settings.percent = kDefaultPercent;
  if (index + 1 < argc && argv[index + 1][0] != '-') {
    uint16_t value = static_cast<uint16_t>(ParseRecordNumber(argv[index + 1]));
    settings.percent = (value >= 1 && value <= 100) ? value : kDefaultPercent;
    return 1;
  }
  return 0;
}

Parse OptionParser::parse(int argc, char** argv) {
  RunSettings& settings = run_.settings;
  RunFiles& files = run_.files;
  for (int i = 1; i < argc; ++i) {
    const char* word = argv[i];
    if (word[0] != '-') {
      size_t length = std::strlen(word);
      input_.pathTooLong = length > TEXT_MAX;
      std::snprintf(input_.path, sizeof input_.path, "%s", input_.pathTooLong ? "" : word);
      continue;
    }
    bool hasNext = i + 1 < argc;
    switch (word[1]) {
      case 'a':
      case 'A':
        if (!hasNext) break;
        if (openInputOption(argv[++i], files.analyzerPath, files.analyzerInput, true) ==
            Parse::EarlyEnd)
          return Parse::EarlyEnd;
        break;
      case 'i':
      case 'I':
        if (!hasNext) break;
        if (openInputOption(argv[++i], files.listPath, files.listFile, false) ==
            Parse::EarlyEnd)
          return Parse::EarlyEnd;
        break;
      case 'o':
      case 'O':
        if (hasNext) openOutputOption(argv[++i]);
        break;
      case 'c':
      case 'C':
        openDataFileOption();
        break;
      case 'p':
      case 'P':
        i += takeSampling(i, argc, argv);
        break;
      case 'v':
      case 'V':
        settings.flags |= FLAG_VERBOSE;
        break;
      case 'Z':
        settings.flags |= FLAG_NO_HISTOGRAM;
        break;
      case 'h':
      case 'H':
      default:
        input_.usage = true;
        return Parse::NormalEnd;
    }
  }
  return Parse::Continue;
}

}  // namespace

Parse parseOptions(Run& run, int argc, char** argv, ParsedInput& input) {
  OptionParser parser(run, input);
  Parse result = parser.parse(argc, argv);
  // The report goes where the options said, from the first line on.
  run.out.file = run.files.outputFile;
  return result;
}
