// velkest-cluster-tool: the parts of velkest-cluster that need velkest's own code. The
// velkest-cluster script runs it: to read data files and indirect lists exactly as the
// analyzer does (their rows go to the cluster), to answer every question of format and
// rule (input kind, identity rule, the SQL of identities, KB and buckets), and to print
// the report from the figures the cluster computed.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/limits.h"
#include "datafile/analyzer.h"
#include "datafile/indirect_list.h"
#include "datafile/input_kind.h"
#include "datafile/match_rule.h"
#include "estimate/records.h"
#include "runtime/rt.h"
#include "tools/cluster/cluster_report.h"
#include "tools/cluster/data_file_rows.h"
#include "tools/cluster/sql_rules.h"
#include "tools/cluster/tsv_text.h"

namespace {

// Printed on stderr, with exit status 2, whenever main matches no command with its argument count,
// and for a bad rule to sql or a bad file count to render.
const char kUsage[] =
    "usage: velkest-cluster-tool COMMAND (run by velkest-cluster)\n"
    "  kind FILE                        \"list\" or \"data\": how velkest -a reads FILE\n"
    "  list FILE.ind                    the files the list names, one per line: 1 and the\n"
    "                                   path, or 0 and the name when no path is made\n"
    "  match FILE                       \"content\" or \"name\": the rule velkest -a follows\n"
    "                                   for FILE (VELKEST_MATCH, else FILE's header)\n"
    "  rule [SAYS...]                   the rule of a run whose files' headers say SAYS\n"
    "                                   (content, name, or none for a file not read)\n"
    "  sql name|content                 the rule's expressions: identity, shard, first,\n"
    "                                   groups, kb, bucket (\"{}\" is the argument)\n"
    "  rows NUMBER FILE EVENTS HEADERS  attachment rows on stdout, the other rows into\n"
    "                                   EVENTS and HEADERS, the counts last on stderr\n"
    "  missing NUMBER NAME              the event row of a listed file not opened\n"
    "  limits                           the size buckets' limits in bytes\n"
    "  render [-Z] [-p [N]] FIGURES EVENTS SLOTS GROUPS\n";

// Status 3 sets "could not open the input" apart from other failures (1) and usage errors (2).
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitUnopened = 3;

// Each listed name is tried with RtPathConstruct. On success the line is 1 and the path; otherwise
// it is 0 and the raw name. AppendTsvText escapes the text, so a tab or newline in a name cannot
// split a row. The status reflects only whether stdout flushed.
int runList(const char* listName) {
  FILE* file = fopen(listName, "r");
  if (file == nullptr) {
    fprintf(stderr, "velkest-cluster: cannot open %s: %s\n", listName, strerror(errno));
    return kExitUnopened;
  }
  IndirectList list(file);
  char name[LISTED_NAME_CAPACITY];
  char path[FILE_NAME_CAPACITY];
  std::string line;
  while (list.next(name)) {
    const bool made = RtPathConstruct(nullptr, nullptr, name, path, sizeof path) == 0;
    line = made ? "1\t" : "0\t";
    AppendTsvText(line, made ? path : name);
    line += '\n';
    fputs(line.c_str(), stdout);
  }
  fclose(file);
  return fflush(stdout) == 0 ? kExitOk : kExitFailed;
}

// The analyzer's own rule (name and first line), so the loader never decides by itself.
int runKind(const char* name) {
  FILE* file = fopen(name, "rb");
  if (file == nullptr) {
    fprintf(stderr, "velkest-cluster: cannot open %s: %s\n", name, strerror(errno));
    return kExitUnopened;
  }
  // The file is closed before the answer is printed; the answer depends on both the name and the
  // file's first line.
  const bool list = AnalyzerInputIsList(name, file);
  fclose(file);
  fputs(list ? "list\n" : "data\n", stdout);
  return fflush(stdout) == 0 ? kExitOk : kExitFailed;
}

// VELKEST_MATCH, parsed as velkest parses it; one not understood is named and unset.
MatchSetting matchSetting() {
  // An unset variable is parsed as an empty string. The warning is printed only when the value is
  // not understood.
  const char* value = getenv("VELKEST_MATCH");
  const MatchSetting setting = ParseMatchSetting(value == nullptr ? "" : value);
  if (!setting.understood) {
    fprintf(stderr,
            "velkest-cluster: VELKEST_MATCH=%s is not understood (name or content); "
            "duplicates are matched as the loaded files say\n",
            value);
  }
  return setting;
}

// Prints "content" or "name" and fails only when stdout cannot be flushed.
int printRule(bool content) {
  fputs(content ? "content\n" : "name\n", stdout);
  return fflush(stdout) == 0 ? kExitOk : kExitFailed;
}

// The rule velkest -a follows for this input: the setting, else the header of the data
// file or of the first listed file that opens.
int runMatch(const char* name) {
  FILE* file = fopen(name, "rb");
  if (file == nullptr) {
    fprintf(stderr, "velkest-cluster: cannot open %s: %s\n", name, strerror(errno));
    return kExitUnopened;
  }
  // The header's answer is passed to RunMatchesContent, where VELKEST_MATCH, when understood,
  // overrides it.
  const bool says = InputSaysContent(file, AnalyzerInputIsList(name, file));
  fclose(file);
  return printRule(RunMatchesContent(matchSetting(), says));
}

// The rule of a run over files loaded in order: the setting, else the header of the
// first file that was read, as the analyzer takes the first listed file that opens.
int runRule(const std::vector<std::string>& says) {
  // Any word other than content or name, including none, becomes Nothing. For example, "none
  // content name" maps to Nothing, Content, Name in that order.
  std::vector<HeaderSays> run;
  for (const std::string& one : says) {
    run.push_back(one == "content" ? HeaderSays::Content
                  : one == "name"  ? HeaderSays::Name
                                   : HeaderSays::Nothing);
  }
  return printRule(RunOfFilesMatchesContent(matchSetting(), run.data(), run.size()));
}

// Only name or content is accepted. The output is six lines, each a key, a tab and an expression,
// in the order identity, shard, first, groups, kb, bucket.
int runSql(const std::string& rule) {
  if (rule != "name" && rule != "content") {
    fputs(kUsage, stderr);
    return kExitUsage;
  }
  const IdentityExpressions e = IdentityOf(rule == "content");
  printf("identity\t%s\nshard\t%s\nfirst\t%s\ngroups\t%s\nkb\t%s\nbucket\t%s\n",
         e.identity.c_str(), e.shardKey.c_str(), e.first.c_str(), e.groupRows.c_str(),
         KbExpression().c_str(), BucketExpression().c_str());
  return fflush(stdout) == 0 ? kExitOk : kExitFailed;
}

struct FileCloser {
  void operator()(FILE* f) const {
    if (f != nullptr) fclose(f);
  }
};

// The data file is opened first, so one that cannot be opened gets status 3. EVENTS and HEADERS
// are opened for appending, so each file's rows add to those of earlier files, while attachment
// rows go to stdout.
int runRows(const char* number, const char* dataFile, const char* eventsPath,
            const char* headersPath) {
  FILE* file = fopen(dataFile, "rb");
  if (file == nullptr) {
    fprintf(stderr, "velkest-cluster: cannot open %s: %s\n", dataFile, strerror(errno));
    return kExitUnopened;
  }
  std::unique_ptr<FILE, FileCloser> input(file);
  std::unique_ptr<FILE, FileCloser> events(fopen(eventsPath, "ab"));
  std::unique_ptr<FILE, FileCloser> headers(fopen(headersPath, "ab"));
  if (!events || !headers) {
    fprintf(stderr, "velkest-cluster: cannot write %s or %s\n", eventsPath, headersPath);
    return kExitFailed;
  }
  // strtoul turns a non-numeric NUMBER into 0.
  const uint32_t fileNumber = static_cast<uint32_t>(strtoul(number, nullptr, 10));
  // The header's rule is read before the rows are written and is reported on the counts line.
  const bool saysContent = DataFileSaysContent(input.get());
  const DataFileCounts counts = WriteDataFileRows(
      input.get(), fileNumber, RowOutputs{stdout, events.get(), headers.get()});
  // A read error takes precedence: no counts line is printed.
  if (counts.readError) {
    fprintf(stderr, "velkest-cluster: read error in %s: the load of this file is incomplete\n",
            dataFile);
    return kExitFailed;
  }
  // Releasing before fclose lets close errors be seen without a second close. If writeError
  // short-circuits, the unique_ptrs close both files.
  if (counts.writeError || fclose(events.release()) != 0 || fclose(headers.release()) != 0) {
    fprintf(stderr, "velkest-cluster: rows of %s could not be written\n", dataFile);
    return kExitFailed;
  }
  // The counts line comes last on stderr: attachments, record errors, footer errors, broken
  // databases, then the rule.
  fprintf(stderr, "counts\t%llu\t%u\t%u\t%u\t%s\n",
          static_cast<unsigned long long>(counts.attachments), counts.recordErrors,
          counts.footerErrors, counts.brokenDatabases, saysContent ? "content" : "name");
  return kExitOk;
}

int runLimits() {
  SizeBucketTable buckets;
  resetBuckets(buckets);
  loadBucketLimits(buckets);
  // Prints BUCKET_COUNT - 1 limits, comma-separated with no trailing comma. With the 11 buckets
  // the report expects, that is 10 numbers.
  for (int row = 0; row < BUCKET_COUNT - 1; ++row) {
    printf("%s%u", row == 0 ? "" : ",", buckets.rows[row].limit);
  }
  printf("\n");
  return fflush(stdout) == 0 ? kExitOk : kExitFailed;
}

// -p sets the default percent of 50. The next argument is taken as the percentage only if it does
// not start with '-', no file has been seen yet, and more than four arguments follow it. So "-p 20
// F E S G" gives 20, while "-p F E S G" keeps 50 and treats F as a file.
int runRender(const std::vector<std::string>& args) {
  ClusterReportOptions options;
  std::vector<std::string> files;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "-Z") {
      options.noHistogram = true;
    } else if (args[i] == "-p") {
      options.sampled = true;
      options.percent = 50;
      if (i + 1 < args.size() && args[i + 1][0] != '-' && files.empty() &&
          args.size() - (i + 1) > 4) {
        const unsigned long value = strtoul(args[++i].c_str(), nullptr, 10);
        // A number outside 1..100 is consumed but leaves 50.
        if (value >= 1 && value <= 100) options.percent = static_cast<uint16_t>(value);
      }
    } else {
      files.push_back(args[i]);
    }
  }
  // Exactly four file arguments are required after the options.
  if (files.size() != 4) {
    fputs(kUsage, stderr);
    return kExitUsage;
  }
  return PrintClusterReport(ClusterReportFiles{files[0], files[1], files[2], files[3]}, options)
             ? kExitOk
             : kExitFailed;
}

}  // namespace

// Commands are matched by name together with an exact argument count; rule and render take any
// number of arguments. argv[2] is args[1], the first argument after the command.
int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const std::string command = args.empty() ? "" : args[0];
  if (command == "kind" && args.size() == 2) return runKind(argv[2]);
  if (command == "list" && args.size() == 2) return runList(argv[2]);
  if (command == "rows" && args.size() == 5) return runRows(argv[2], argv[3], argv[4], argv[5]);
  // The row is written and stdout flushed; either failure gives status 1.
  if (command == "missing" && args.size() == 3) {
    return WriteMissingFileRow(stdout, static_cast<uint32_t>(strtoul(argv[2], nullptr, 10)),
                               argv[3]) &&
                   fflush(stdout) == 0
               ? kExitOk
               : kExitFailed;
  }
  if (command == "limits" && args.size() == 1) return runLimits();
  if (command == "match" && args.size() == 2) return runMatch(argv[2]);
  if (command == "rule") return runRule({args.begin() + 1, args.end()});
  if (command == "sql" && args.size() == 2) return runSql(args[1]);
  if (command == "render") return runRender({args.begin() + 1, args.end()});
  fputs(kUsage, stderr);
  return kExitUsage;
}
