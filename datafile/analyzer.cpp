// The analysis run of -a: the loop over one data file or the files named by an indirect
// file, between the run's start and the end of the reading.
#include "datafile/analyzer.h"

#include "datafile/indirect_list.h"
#include "datafile/match_rule.h"
#include "runtime/rt.h"

namespace {

// Reads one data file; tells the sinks when not one of its records was valid, and notes
// how it ended when it was not read whole.
void analyzeFile(Run& run, DataFileReader& reader, FILE* file, const char* path,
                 std::vector<IncompleteDataFile>* incomplete) {
  const uint64_t validBefore = reader.recordsRead() - reader.recordErrors();
  bool readWhole = reader.AnalyzeDataFile(file);
  if (reader.interrupted()) return;  // the run as a whole says it is incomplete
  if (!readWhole) {
    if (incomplete != nullptr) incomplete->push_back({IncompleteDataFile::READ_ERROR, path});
  } else if (reader.recordsRead() - reader.recordErrors() == validBefore) {
    // Not a data file at all: that says more than a missing footer would.
    run.sinks.noValidRecord(path);
  } else if (!reader.footerSeen() && incomplete != nullptr) {
    incomplete->push_back({IncompleteDataFile::NO_FOOTER, path});
  }
}

uint32_t analyzeListedFiles(Run& run, DataFileReader& reader,
                            std::vector<IncompleteDataFile>* incomplete) {
  uint32_t status = 0;
  IndirectList list(run.files.analyzerInput);
  char name[LISTED_NAME_CAPACITY];
  char path[FILE_NAME_CAPACITY];
  while (!RtInterruptRequested() && list.next(name)) {
    status = RtPathConstruct(nullptr, nullptr, name, path, sizeof path);
    if (status != 0) {
      // No path was made (the name is too long for it): name the file as listed.
      run.sinks.inputFileFailed(name);
      continue;
    }
    FILE* file = fopen(path, "rb");
    if (file == nullptr) {
      run.sinks.inputFileFailed(path);
      continue;
    }
    analyzeFile(run, reader, file, path, incomplete);
    fclose(file);
  }
  return status;
}

}  // namespace

bool InputSaysContent(FILE* input, bool list) {
  if (input == nullptr) return false;
  if (!list) return DataFileSaysContent(input);
  // A list: the first listed file that opens says, as its header is the run's header.
  if (std::fseek(input, 0, SEEK_SET) != 0) return false;
  IndirectList names(input);
  char name[LISTED_NAME_CAPACITY];
  char path[FILE_NAME_CAPACITY];
  bool content = false;
  while (names.next(name)) {
    if (RtPathConstruct(nullptr, nullptr, name, path, sizeof path) != 0) continue;
    FILE* file = fopen(path, "rb");
    if (file == nullptr) continue;
    content = DataFileSaysContent(file);
    fclose(file);
    break;
  }
  std::clearerr(input);
  std::fseek(input, 0, SEEK_SET);
  return content;
}

bool AnalysisInputSaysContent(const Run& run) {
  return InputSaysContent(run.files.analyzerInput, (run.settings.flags & FLAG_INDIRECT) != 0);
}

uint32_t RunAnalysis(Run& run, std::vector<IncompleteDataFile>* incomplete) {
  run.sinks.runStart(RunStart{RunMode::Analyzer, run.files.analyzerPath, ""});
  DataFileReader reader(run.sinks, &run.progress, run.settings.matchContent,
                        run.settings.threads, run.lookups);
  uint32_t status = 0;
  if (run.settings.flags & FLAG_INDIRECT) {
    status = analyzeListedFiles(run, reader, incomplete);
  } else if (run.files.analyzerInput != nullptr) {
    analyzeFile(run, reader, run.files.analyzerInput, run.files.analyzerPath, incomplete);
  }
  run.sinks.sourceEnd(reader.recordErrors());
  return status;
}
