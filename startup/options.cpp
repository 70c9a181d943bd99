// The options of the command line, each opening its file as it is met.
#include "startup/options.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "datafile/data_file_create.h"
#include "datafile/input_kind.h"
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
  // The word after an option that names a file: said on standard error when it looks
  // like an option itself.
  const char* fileNameWord(char letter, const char* word) {
    if (word[0] == '-') input_.notes.nameLooksLikeOption(letter, word);
    return word;
  }
  void noteModeChoice();

  Run& run_;
  ParsedInput& input_;
};

// -a and -i: an input that cannot be opened ends the run. The analyzer's input is a
// text list as AnalyzerInputIsList decides (or an earlier -a made the run indirect),
// otherwise a data file read as bytes.
Parse OptionParser::openInputOption(const char* word, char* fullPath, FILE*& slot,
                                    bool analyzer) {
  char givenName[FILE_NAME_CAPACITY];
  if (!takeGivenName(word, givenName)) {
    refuseName(word);
    return Parse::EarlyEnd;
  }
  const std::string earlier = slot != nullptr ? std::string(fullPath) : std::string();
  FILE* file = nullptr;
  if (constructPath(givenName, fullPath)) file = std::fopen(fullPath, analyzer ? "rb" : "r");
  if (file == nullptr) {
    ConsolePrintf(run_.out, "Unable to open file %s\n",
                  fullPath[0] != '\0' ? fullPath : givenName);
    return Parse::EarlyEnd;
  }
  if (analyzer && AnalyzerInputIsList(givenName, file)) run_.settings.flags |= FLAG_INDIRECT;
  if (!earlier.empty())
    input_.notes.fileReplaced(analyzer ? 'a' : 'i', earlier.c_str(), fullPath);
  replaceFile(slot, file);
  return Parse::Continue;
}

void OptionParser::openOutputOption(const char* word) {
  char givenName[FILE_NAME_CAPACITY];
  if (!takeGivenName(word, givenName)) {
    refuseName(word);
    return;
  }
  const std::string earlier =
      run_.files.outputFile != nullptr ? std::string(run_.files.outputPath) : std::string();
  FILE* file = nullptr;
  errno = 0;
  if (constructPath(givenName, run_.files.outputPath))
    file = std::fopen(run_.files.outputPath, "w");
  if (file == nullptr) {
    const int error = errno != 0 ? errno : ENAMETOOLONG;
    ConsolePrintf(run_.out, "Unable to open file %s\n", givenName);
    // The report goes to the console, but the file asked for was never written.
    input_.notes.outputFileFailed(givenName, error);
    run_.failed = true;
    return;
  }
  if (!earlier.empty()) input_.notes.fileReplaced('o', earlier.c_str(), run_.files.outputPath);
  replaceFile(run_.files.outputFile, file);
  run_.files.outputFileOpened = true;
}

void OptionParser::openDataFileOption() {
  if (run_.files.dataFile != nullptr) {
    // One run writes one data file; a second -c would only leave an empty one behind.
    input_.notes.dataFileRepeated();
    return;
  }
  RtStatus status = 0;
  FILE* file = CreateDataFile(run_.files.dataFilePath, sizeof run_.files.dataFilePath, &status);
  input_.status = status;
  if (file == nullptr) {
    char name[FILE_NAME_CAPACITY];
    MakeDataFileName(name, sizeof name);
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
    input_.notes.percentTaken(argv[index + 1], value, settings.percent);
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
      if (input_.path[0] != '\0' || input_.pathTooLong)
        input_.notes.pathReplaced(input_.path, word);
      size_t length = std::strlen(word);
      input_.pathTooLong = length > TEXT_MAX;
      std::snprintf(input_.path, sizeof input_.path, "%s", input_.pathTooLong ? "" : word);
      continue;
    }
    bool hasNext = i + 1 < argc;
    switch (word[1]) {
      case 'a':
      case 'A':
        if (!hasNext) {
          input_.notes.nameMissing('a');
          break;
        }
        if (openInputOption(fileNameWord('a', argv[++i]), files.analyzerPath,
                            files.analyzerInput, true) == Parse::EarlyEnd)
          return Parse::EarlyEnd;
        break;
      case 'i':
      case 'I':
        if (!hasNext) {
          input_.notes.nameMissing('i');
          break;
        }
        if (openInputOption(fileNameWord('i', argv[++i]), files.listPath, files.listFile,
                            false) == Parse::EarlyEnd)
          return Parse::EarlyEnd;
        break;
      case 'o':
      case 'O':
        if (hasNext) {
          openOutputOption(fileNameWord('o', argv[++i]));
        } else {
          input_.notes.nameMissing('o');
        }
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
        input_.usage = true;
        return Parse::NormalEnd;
      default:
        // The two long options every user tries, as whole words.
        if (std::strcmp(word, "--version") == 0) {
          input_.version = true;
        } else {
          if (std::strcmp(word, "--help") != 0) input_.notes.unknownOption(word);
          input_.usage = true;
        }
        return Parse::NormalEnd;
    }
  }
  noteModeChoice();
  return Parse::Continue;
}

// The mode is chosen by -i, then -a, then the path: say what the choice left out.
void OptionParser::noteModeChoice() {
  const RunFiles& files = run_.files;
  if (files.listFile != nullptr && files.analyzerInput != nullptr)
    input_.notes.analyzerIgnored(files.analyzerPath);
  if (input_.path[0] != '\0' && (files.listFile != nullptr || files.analyzerInput != nullptr))
    input_.notes.pathIgnored(input_.path, files.listFile != nullptr ? 'i' : 'a');
}

}  // namespace

Parse parseOptions(Run& run, int argc, char** argv, ParsedInput& input) {
  OptionParser parser(run, input);
  Parse result = parser.parse(argc, argv);
  // The report goes where the options said, from the first line on.
  run.out.file = run.files.outputFile;
  return result;
}
