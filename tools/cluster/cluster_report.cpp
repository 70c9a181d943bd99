// PrintClusterReport: the cluster's figures into velkest's records, printed by its
// report code.
#include "tools/cluster/cluster_report.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "datafile/header_rule.h"
#include "report/banner.h"
#include "report/database_table.h"
#include "report/histogram.h"
#include "report/run_figures.h"
#include "report/summary.h"
#include "run/run_settings.h"
#include "tools/cluster/tsv_text.h"

namespace {

// A line is split into at most this many fields. field() yields an empty view, and number() yields
// 0, for any index past count().
constexpr size_t kMaxFields = 12;

// unique_ptr never calls its deleter with null, so fclose only sees files that opened.
struct FileCloser {
  void operator()(FILE* f) const { fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// One line of a tab-separated input, split.
class TsvReader {
 public:
  // Opens in binary mode. A failed open is only reported by open(), which the caller must check
  // before calling next().
  explicit TsvReader(const std::string& path) : path_(path), file_(fopen(path.c_str(), "rb")) {}
  bool open() const { return file_ != nullptr; }
  const std::string& path() const { return path_; }

  // Reads one line and drops its newline. A last line without a newline is still returned; false
  // comes only at end of file with nothing read. The fields are views into line_, valid until the
  // next call.
  bool next() {
    line_.clear();
    int c;
    while ((c = getc(file_.get())) != EOF && c != '\n') line_ += static_cast<char>(c);
    if (c == EOF && line_.empty()) return false;
    SplitTsvLine(line_, fields_, kMaxFields, &count_);
    return true;
  }
  size_t count() const { return count_; }
  std::string_view field(size_t i) const {
    return i < count_ ? fields_[i] : std::string_view();
  }
  // strtoull gives 0 for a missing or non-numeric field and stops at the first non-digit, so
  // "12kb" reads as 12.
  uint64_t number(size_t i) const {
    return strtoull(std::string(field(i)).c_str(), nullptr, 10);
  }

 private:
  std::string path_;
  File file_;
  std::string line_;
  std::string_view fields_[kMaxFields];
  size_t count_ = 0;
};

// The run-wide figures and the report's settings, as the counting sink would hold them.
struct Figures {
  std::string input;
  RunTotals totals{};
  SizeBucketTable buckets{};
  uint32_t recordErrors = 0;
  RunHeaderRule headerRule;
  // Set only when the header rule tells a record; percent then holds that record's value.
  bool headerSeen = false;
  uint16_t percent = 0;
  bool content = false;  // duplicates were matched by content
};

// Field 1 is the field count and field 2 the percent. RunHeaderRule decides, given earlier
// headers, whether this one is an error and whether it is told. When several are told, the last
// one's percent stays.
void takeHeader(Figures& f, const TsvReader& in) {
  const HeaderRecord record{static_cast<uint8_t>(in.number(1)),
                            static_cast<uint16_t>(in.number(2))};
  const RunHeaderRule::Turn turn = f.headerRule.take(record);
  if (turn.error) ++f.recordErrors;
  if (turn.tell) {
    f.headerSeen = true;
    f.percent = record.percent;
  }
}

// Totals and buckets are reset, and the bucket limits loaded, before anything is summed. Lines
// with an unknown first field are ignored. Example: bucket counts 3 and 2 over 10 KB, with
// unique_bucket groups 4 over 8 KB, give 5 attachments, 1 duplicate and 2 duplicate KB.
bool readFigures(TsvReader& in, Figures& f) {
  resetRunTotals(f.totals);
  prepareRunTotals(f.totals, "");
  resetBuckets(f.buckets);
  loadBucketLimits(f.buckets);
  DatabaseEstimate& all = f.totals.all;
  uint64_t analysed = 0, skipped = 0, broken = 0, attachments = 0, groups = 0;
  while (in.next()) {
    const std::string_view what = in.field(0);
    if (what == "input") {
      f.input = UnescapeTsvText(in.field(1));
    } else if (what == "match") {
      f.content = in.field(1) == "content";
    } else if (what == "header") {
      takeHeader(f, in);
    } else if (what == "files") {
      broken = in.number(1);
      f.totals.dataFileErrors = static_cast<uint32_t>(in.number(2));
      f.recordErrors += static_cast<uint32_t>(in.number(3));
    } else if (what == "databases") {
      RunTotals& t = f.totals;
      analysed = in.number(1);
      skipped = in.number(2);
      t.analysedDatabases = static_cast<uint32_t>(analysed);
      t.passedOverDatabases = static_cast<uint32_t>(skipped);
      all.sizeKb = in.number(3);
      t.passedOverKb = in.number(4);
      // The total database size includes databases that were passed over.
      t.totalDatabaseKb = all.sizeKb + t.passedOverKb;
    } else if (what == "bucket" || what == "unique_bucket") {
      const uint64_t row = in.number(1);
      // Rows are numbered from 1 and index rows[row - 1]. A row outside 1..BUCKET_COUNT rejects
      // the whole report rather than being skipped.
      if (row < 1 || row > BUCKET_COUNT) {
        fprintf(stderr, "velkest-cluster: %s: bucket %llu out of range\n", in.path().c_str(),
                static_cast<unsigned long long>(row));
        return false;
      }
      SizeBucket& bucket = f.buckets.rows[row - 1];
      if (what == "bucket") {
        const uint64_t type = in.number(2), count = in.number(3), kb = in.number(4);
        bucket.count += static_cast<uint32_t>(count);
        bucket.kb += kb;
        attachments += count;
        // Only compression types 0 to 3 have a counter; other types still count toward the bucket
        // and the stored KB.
        if (type < 4) all.compressionCounts[type] += static_cast<uint32_t>(count);
        all.storedKb += kb;
      } else {
        groups += in.number(2);
        bucket.uniqueKb += in.number(3);
        all.uniqueKb += in.number(3);
      }
    }
  }
  all.attachmentCount = static_cast<uint32_t>(attachments);
  all.candidateCount = all.attachmentCount;
  all.duplicateCount = static_cast<uint32_t>(attachments - groups);
  all.duplicateKb = all.storedKb - all.uniqueKb;
  // A database record too damaged to name a database still counts as considered.
  f.totals.consideredDatabases = static_cast<uint32_t>(analysed + skipped + broken);
  return true;
}

// The per-database figures of one slot, from the two slot-ordered inputs.
class SlotFigures {
 public:
  // Reading the first line of each input up front means plainMore_ and groupsMore_ always say
  // whether a current line exists.
  SlotFigures(TsvReader& plain, TsvReader& groups) : plain_(plain), groups_(groups) {
    plainMore_ = plain_.next();
    groupsMore_ = groups_.next();
  }

  // Both inputs are in ascending slot order and only move forward, so fill must be called with
  // non-decreasing slots. A slot absent from an input contributes zeros. Example: count 5 and
  // distinct 3 give 2 duplicates.
  void fill(uint64_t slot, DatabaseEstimate& record) {
    while (plainMore_ && plain_.number(0) < slot) plainMore_ = plain_.next();
    while (groupsMore_ && groups_.number(0) < slot) groupsMore_ = groups_.next();
    uint64_t count = 0, storedKb = 0, distinct = 0, uniqueKb = 0;
    if (plainMore_ && plain_.number(0) == slot) {
      count = plain_.number(1);
      storedKb = plain_.number(2);
    }
    if (groupsMore_ && groups_.number(0) == slot) {
      distinct = groups_.number(1);
      uniqueKb = groups_.number(2);
    }
    record.attachmentCount = static_cast<uint32_t>(count);
    record.candidateCount = record.attachmentCount;
    record.duplicateCount = static_cast<uint32_t>(count - distinct);
    record.storedKb = storedKb;
    record.uniqueKb = uniqueKb;
    record.duplicateKb = storedKb - uniqueKb;
  }

 private:
  TsvReader& plain_;
  TsvReader& groups_;
  bool plainMore_;
  bool groupsMore_;
};

// Kind 2 events print only the "Unable to open" line and make no table row. Every other event
// resets the record, fills it from the event and its slot, and prints one row.
void printRows(ReportOutput& out, uint16_t flags, TsvReader& events, SlotFigures& slots) {
  bool headerPending = true;
  DatabaseEstimate record{};
  while (events.next()) {
    const std::string name = UnescapeTsvText(events.field(2));
    if (events.number(0) == 2) {
      ConsolePrintf(out, "Unable to open file %s\n", name.c_str());
      continue;
    }
    resetEstimate(record);
    // At most TEXT_MAX bytes are copied, stopping at any embedded NUL, and the name is then
    // terminated.
    const size_t length = std::min(strnlen(name.c_str(), TEXT_MAX), name.size());
    memcpy(record.name, name.data(), length);
    record.name[length] = '\0';
    record.sizeKb = static_cast<uint32_t>(events.number(3));
    record.analysed = static_cast<uint32_t>(events.number(4));
    slots.fill(events.number(1), record);
    PrintDatabaseRow(out, headerPending, record, flags);
  }
}

}  // namespace

// All four inputs are opened and checked before anything is printed, so a missing input never
// leaves a partial report. The figures are read first because the summary needs the run totals,
// while the rows stream events and slots together.
bool PrintClusterReport(const ClusterReportFiles& files, const ClusterReportOptions& options) {
  TsvReader figuresIn(files.figures), events(files.events), plain(files.slots),
      groups(files.groups);
  for (const TsvReader* in : {&figuresIn, &events, &plain, &groups}) {
    if (!in->open()) {
      fprintf(stderr, "velkest-cluster: cannot read %s: %s\n", in->path().c_str(),
              strerror(errno));
      return false;
    }
  }
  auto figures = std::make_unique<Figures>();
  if (!readFigures(figuresIn, *figures)) return false;

  // The report goes to standard output, as velkest -a's without -o.
  ReportOutput out;
  uint16_t flags = FLAG_INDIRECT;
  if (options.noHistogram) flags |= FLAG_NO_HISTOGRAM;
  if (options.sampled) flags |= FLAG_SAMPLE;
  PrintBanner(out, nullptr, nullptr);
  ReportPrintf(out, "Analyzing input file name %s\n", figures->input.c_str());
  SlotFigures slots(plain, groups);
  printRows(out, flags, events, slots);
  ReportPrintf(out, "\nThe VELK Estimator analyzer encountered %d records with errors\n",
               static_cast<int>(figures->recordErrors));
  // A told header's percent replaces the -p value.
  const uint16_t percent = figures->headerSeen ? figures->percent : options.percent;
  // The summary says, as velkest's does, when duplicates were matched by content.
  const SummaryView view{flags, percent, false, figures->content};
  const RunFigures built = BuildFigures(figures->totals.all, figures->totals, figures->buckets);
  PrintSummary(out, built, view);
  if (!options.noHistogram) PrintSizeHistogram(out, built);
  // Flushing and checking stdout, together with ReportOutput's own flag, turns any lost write into
  // a false result and a message.
  if (fflush(stdout) != 0 || ferror(stdout) || out.writeFailed) {
    fprintf(stderr,
            "velkest-cluster: error writing to standard output: the report is "
            "incomplete\n");
    return false;
  }
  return true;
}
