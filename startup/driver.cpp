// RunEstimator: the run's sinks arranged for its mode, one source run into them, normal
// and early ends.
#include "startup/driver.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "datafile/analyzer.h"
#include "datafile/match_rule.h"
#include "datafile/writer.h"
#include "mailstore/input_choice.h"
#include "mailstore/listed_mailboxes.h"
#include "mailstore/mail_walk.h"
#include "report/banner.h"
#include "runtime/rt.h"
#include "scan/discovery.h"
#include "sinks/counting_sink.h"
#include "sinks/data_file_sink.h"
#include "sinks/figures_sink.h"
#include "sinks/outcome_sink.h"
#include "sinks/progress_sink.h"
#include "sinks/report_sink.h"
#include "startup/options.h"

namespace {

// Closes one of the run's files; true when the stream had failed or the close failed.
bool closeRunFile(FILE*& file) {
  if (file == nullptr) return false;
  bool failed = std::ferror(file) != 0;
  if (std::fclose(file) != 0) failed = true;
  file = nullptr;
  return failed;
}

void finishRun(Run& run, bool dataFileFailed) {
  run.progress.end();
  RunFiles& files = run.files;
  bool hadDataFile = files.dataFile != nullptr;
  closeRunFile(files.analyzerInput);
  run.out.file = nullptr;
  if (closeRunFile(files.outputFile)) run.out.writeFailed = true;
  if (closeRunFile(files.dataFile)) dataFileFailed = true;
  closeRunFile(files.listFile);
  PrintCompletion(run);
  if (std::fflush(run.out.console) != 0) run.out.writeFailed = true;

  // Lost output must not pass for a successful run.
  if (hadDataFile && dataFileFailed) {
    run.diagnostics.sayf("velkest: error writing attachment data file %s: records were lost",
                         files.dataFilePath);
    run.failed = true;
  }
  if (run.out.writeFailed) {
    if (files.outputFileOpened) {
      run.diagnostics.sayf("velkest: error writing report file %s: the report is incomplete",
                           files.outputPath);
    } else {
      run.diagnostics.say(
          "velkest: error writing to standard output: the report is incomplete");
    }
    run.failed = true;
  }
  run.finished = true;
}

enum class Mode { List, Analyzer, Path, MailStore };

// The runtime's data directory; empty when it cannot be had.
std::string dataDirectory() {
  char directory[4096] = {};
  return RtDataDirectory(directory, sizeof directory) == 0 ? std::string(directory)
                                                           : std::string();
}

// A file named by a setting; empty when the setting is not set.
std::string settingPath(const char* name) {
  char value[4096] = {};
  uint32_t length = RtEnvString(name, value, sizeof value);
  return length < sizeof value ? std::string(value, length) : std::string();
}

// VELKEST_MATCH: "content" matches duplicates by their bytes; "name" by name and sizes;
// unset, the input decides (settings->matchGiven stays false). Anything else is named on
// standard error and taken as unset.
void readMatchSetting(RunSettings* settings, Diagnostics& diagnostics) {
  const std::string value = settingPath("VELKEST_MATCH");
  const MatchSetting match = ParseMatchSetting(value);
  settings->matchGiven = match.given;
  settings->matchContent = match.content;
  if (!match.understood) {
    diagnostics.sayf(
        "velkest: VELKEST_MATCH=%s is not understood (name or content); "
        "duplicates are matched as the input says",
        value.c_str());
  }
}

// VELKEST_THREADS: how many threads the scan and the merge use; the machine's cores when
// unset. A value that is not a whole number from 1 to MAX_THREADS is named on standard
// error and the default kept.
uint32_t threadCount(Diagnostics& diagnostics) {
  constexpr unsigned long MAX_THREADS = 256;
  const unsigned cores = std::thread::hardware_concurrency();
  const uint32_t byDefault = cores == 0 ? 1 : std::min<uint32_t>(cores, MAX_THREADS);
  const std::string value = settingPath("VELKEST_THREADS");
  if (value.empty()) return byDefault;
  char* end = nullptr;
  errno = 0;
  const unsigned long n = std::strtoul(value.c_str(), &end, 10);
  if (errno == 0 && *end == '\0' && value[0] >= '0' && value[0] <= '9' && n >= 1 &&
      n <= MAX_THREADS)
    return static_cast<uint32_t>(n);
  diagnostics.sayf(
      "velkest: VELKEST_THREADS=%s is not understood (a number from 1 to %lu); using %u",
      value.c_str(), MAX_THREADS, byDefault);
  return byDefault;
}

// Runs the mode's source into the sinks; false on an early end.
bool runSource(Run& run, Mode mode, const ParsedInput& input, const PathChoice& choice,
               uint32_t* status, std::vector<IncompleteDataFile>* incomplete) {
  switch (mode) {
    case Mode::MailStore:
      if (!RunMailStoreWalk(run, choice.path, input.path[0] != '\0' ? input.path : " ")) {
        *status = RT_ERR_DIRECTORY;
        return false;
      }
      return true;
    case Mode::List: {
      // A list may name mailboxes as well as databases.
      ListedMailboxes mailboxes(dataDirectory());
      *status = RunListWalk(run, [&](const char* path) { return mailboxes.make(path); });
      if (!RtInterruptRequested()) mailboxes.finish(run);
      return true;
    }
    case Mode::Analyzer: {
      uint32_t analysis = RunAnalysis(run, incomplete);
      if (analysis != 0) *status = analysis;
      return true;
    }
    case Mode::Path:
      if (input.pathTooLong) {
        ConsolePrintf(run.out, "Error: the input path is too long (at most %zu characters)\n",
                      TEXT_MAX);
        *status = RT_ERR_PATH_TOO_LONG;
        return false;
      }
      return RunPathWalk(run, input.path, status) != PathWalkResult::EarlyEnd;
  }
  return false;
}

const char* signalName(int signal) {
  return signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "a signal";
}

// What the figures lack, said on standard error and, where the report would otherwise
// look complete, as its last line. Each makes the run fail.
void reportIncompleteness(Run& run, const std::vector<IncompleteDataFile>& incomplete,
                          bool catalogueIncomplete, bool dataFileOpen) {
  for (const IncompleteDataFile& file : incomplete) {
    if (file.kind == IncompleteDataFile::READ_ERROR) {
      run.diagnostics.sayf(
          "velkest: error reading data file %s: the figures are for the part read before "
          "the error",
          file.path.c_str());
    } else {
      run.diagnostics.sayf(
          "velkest: data file %s is incomplete (it ends without its FOOTR record): the "
          "figures are for the part read",
          file.path.c_str());
    }
    run.failed = true;
  }
  if (catalogueIncomplete) {
    run.diagnostics.say(
        "velkest: out of memory: attachments could not be catalogued, so duplicates may have "
        "been missed and the figures are incomplete; for more attachments than this "
        "machine's memory holds, see docs/scale-out.md (README: \"Beyond one machine\")");
    ReportPrintf(run.out, "\nIncomplete report: memory ran out, duplicates may be missing.\n");
    run.failed = true;
  }
  if (run.interruptedBy != 0) {
    run.diagnostics.sayf("velkest: interrupted by %s: the report is incomplete%s",
                         signalName(run.interruptedBy),
                         dataFileOpen ? " and the data file has no FOOTR record" : "");
    ReportPrintf(run.out, "\nIncomplete report: the run was interrupted.\n");
    run.failed = true;
  }
}

}  // namespace

uint32_t RunEstimator(Run& run, int argc, char** argv) {
  ParsedInput input;
  Parse parsed = parseOptions(run, argc, argv, input);
  for (const std::string& line : input.notes.lines()) run.diagnostics.say(line);
  std::optional<DataFileWriter> writer;
  if (run.files.dataFile != nullptr) writer.emplace(run.files.dataFile);

  if (parsed != Parse::Continue) {
    if (parsed == Parse::EarlyEnd) {
      run.failed = true;
    } else if (input.version) {
      PrintVersion(run);
      if (writer) writer->WriteFooterRecord(0);
    } else {
      PrintUsage(run);
      if (writer) writer->WriteFooterRecord(0);
    }
    finishRun(run, writer && writer->failed());
    return input.status;
  }

  readMatchSetting(&run.settings, run.diagnostics);
  run.settings.threads = threadCount(run.diagnostics);
  PrintBanner(run);
  run.progress.start(run.out.console, run.out.toFile());
  run.out.progress = &run.progress;

  Mode mode = run.files.listFile != nullptr        ? Mode::List
              : run.files.analyzerInput != nullptr ? Mode::Analyzer
                                                   : Mode::Path;
  // A path that holds mail and no databases is read as a mail store, whose attachments all
  // carry their content digests: it matches by content unless told otherwise.
  PathChoice choice;
  if (mode == Mode::Path && !input.pathTooLong) {
    choice = ChoosePathSource(input.path, dataDirectory());
    if (choice.mailStore) {
      mode = Mode::MailStore;
      if (!run.settings.matchGiven) run.settings.matchContent = true;
      run.progress.setNoun("mailboxes");
    }
    if (choice.mailNotRead) {
      run.diagnostics.sayf(
          "velkest: %s also holds mail, which was not read: its ZDX databases were scanned "
          "(give velkest the mail store alone to read its mail)",
          choice.path.c_str());
    }
  }
  // A data file written by a run that matched by content is analysed by content.
  if (mode == Mode::Analyzer && !run.settings.matchGiven)
    run.settings.matchContent = AnalysisInputSaysContent(run);
  // A scan that writes a data file leaves the duplicates to the analysis of the file.
  CountingSink counting(!(writer && mode != Mode::Analyzer));
  std::optional<DataFileSink> dataFile;
  ReportSink report(run.out, counting, run.settings, writer.has_value());
  // The progress line of a scan hears the walk first, and its ends last: a database is
  // done once every other sink has had it.
  ProgressSink progress(run.progress);
  if (mode != Mode::Analyzer) run.sinks.add(&progress);
  run.sinks.add(&counting);
  run.lookups = counting.lookups();
  if (writer) {
    dataFile.emplace(*writer, counting.totals(), mode != Mode::Analyzer,
                     run.settings.matchContent);
    run.sinks.add(&*dataFile);
  }
  run.sinks.add(&report);
  OutcomeSink outcome(run.diagnostics);
  run.sinks.add(&outcome);
  // The page and the document of the figures, when asked for.
  FiguresRequest request{settingPath("VELKEST_HTML"), settingPath("VELKEST_JSON"),
                         !writer.has_value()};
  std::optional<FiguresSink> figures;
  if (!request.htmlPath.empty() || !request.jsonPath.empty()) {
    figures.emplace(counting, run.settings, std::move(request), run.diagnostics);
    run.sinks.add(&*figures);
  }
  // Only the verbose listing and the figures walk the run-wide catalogue.
  counting.setRunWideWalked((run.settings.flags & FLAG_VERBOSE) != 0 || figures.has_value());

  uint32_t status = input.status;
  std::vector<IncompleteDataFile> incomplete;
  bool normalEnd = runSource(run, mode, input, choice, &status, &incomplete);
  // An interrupted source ends the run early: no closing reports, no data-file footer.
  if (RtInterruptRequested()) {
    run.interruptedBy = RtInterruptSignal();
    normalEnd = false;
  }
  run.sinks.endRun(RunEnd{normalEnd});
  // The sources are done: the progress line goes before anything is said on stderr.
  run.progress.end();
  reportIncompleteness(run, incomplete, counting.catalogueIncomplete(), writer.has_value());
  // What the sinks held: the figures' failures, then what the run lost or missed.
  run.diagnostics.sayHeld();
  if (figures && figures->failed()) run.failed = true;
  if (run.settings.matchContent && normalEnd && counting.withoutDigest() != 0 &&
      !(writer && mode != Mode::Analyzer)) {
    run.diagnostics.sayf(
        "velkest: %llu of %u attachments had no content digest; they were matched by name "
        "and size",
        static_cast<unsigned long long>(counting.withoutDigest()),
        counting.totals().all.attachmentCount);
  }
  if (outcome.failed()) run.failed = true;
  run.out.progress = nullptr;
  if (!normalEnd) run.failed = true;
  finishRun(run, writer && writer->failed());
  return status;
}
