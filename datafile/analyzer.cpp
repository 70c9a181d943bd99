// The analysis run of -a: the loop over one data file or the files named by an indirect
// file, between the run's start and the end of the reading.
#include "datafile/analyzer.h"

#include "datafile/indirect_list.h"
#include "runtime/rt.h"

namespace {

// Reads one data file and tells the sinks when not one of its records was valid.
void analyzeOneFile(Run& run, DataFileReader& reader, FILE* file, const char* name) {
  const uint64_t validBefore = reader.recordsRead() - reader.recordErrors();
  reader.AnalyzeDataFile(file);
  if (reader.recordsRead() - reader.recordErrors() == validBefore)
    run.sinks.noValidRecord(name);
}

uint32_t analyzeListedFiles(Run& run, DataFileReader& reader) {
  uint32_t status = 0;
  IndirectList list(run.files.analyzerInput);
  char name[LISTED_NAME_CAPACITY];
  char path[FILE_NAME_CAPACITY];
  while (list.next(name)) {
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
    analyzeOneFile(run, reader, file, path);
    fclose(file);
  }
  return status;
}

}  // namespace

uint32_t RunAnalysis(Run& run) {
  run.sinks.runStart(RunStart{RunMode::Analyzer, run.files.analyzerPath, ""});
  DataFileReader reader(run.sinks, &run.progress, run.settings.matchContent);
  uint32_t status = 0;
  if (run.settings.flags & FLAG_INDIRECT) {
    status = analyzeListedFiles(run, reader);
  } else if (run.files.analyzerInput != nullptr) {
    analyzeOneFile(run, reader, run.files.analyzerInput, run.files.analyzerPath);
  }
  run.sinks.sourceEnd(reader.recordErrors());
  return status;
}
