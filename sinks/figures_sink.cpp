// FiguresSink: the run's figures gathered for the HTML page and the JSON document.
#include "sinks/figures_sink.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <new>

#include "common/version.h"
#include "estimate/catalogue.h"
#include "report/html_report.h"
#include "report/json_report.h"
#include "runtime/rt.h"

namespace {

// The last-database value of a fresh slot: it differs from every database number the sink counts,
// so the first sighting of a hash inside a begun database always counts that database.
constexpr uint32_t kNoDatabase = UINT32_MAX;

// The value after the switch covers a mode outside the listed cases, which is then named
// "directory".
const char* modeName(RunMode mode) {
  switch (mode) {
    case RunMode::Directory:
      return "directory";
    case RunMode::SingleDatabase:
      return "single";
    case RunMode::List:
      return "list";
    case RunMode::Analyzer:
      return "analyzer";
    case RunMode::MailStore:
      return "mail";
  }
  return "directory";
}

// Formats the local time as year-month-dayThour:minute:second (19 characters, within the 32-byte
// buffer); if localtime_r fails the zeroed buffer gives an empty string.
std::string startTime() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  char text[32] = {};
  if (localtime_r(&now, &local) != nullptr)
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  return text;
}

// Under the default rounding mode 2.5 gives 2 and 3.5 gives 4; zero, negative and NaN values give
// 0, since r > 0 is false for them.
uint64_t rounded(float value) {
  // As the text report prints counts ("%2.0f"): to the nearest, halves to even.
  const double r = std::nearbyint(static_cast<double>(value));
  return r > 0 ? static_cast<uint64_t>(r) : 0;
}

// The slot of a hash: 0 marks a free slot, so a hash of 0 is kept as 1.
uint64_t slotHash(uint64_t hash) { return hash == 0 ? 1 : hash; }

}  // namespace

// Date and version are fixed when the sink is built; the match name starts from the settings and
// endRun may raise it to "content".
FiguresSink::FiguresSink(const CountingSink& counts, const RunSettings& settings,
                         FiguresRequest request, Diagnostics& diagnostics)
    : counts_(counts),
      settings_(settings),
      request_(std::move(request)),
      percent_(settings.percent),
      diagnostics_(diagnostics) {
  figures_.run.date = startTime();
  figures_.run.version = VELKEST_VERSION_TEXT;
  figures_.run.match = settings.matchContent ? "content" : "name";
}

void FiguresSink::runStart(const RunStart& e) {
  mode_ = e.mode;
  figures_.run.mode = modeName(e.mode);
  // An empty input path stands for the data directory: name it.
  char dataDirectory[4096] = {};
  // Blank means empty or a single space; when RtDataDirectory fails, the blank input is kept as it
  // came.
  const bool blank = e.input[0] == '\0' || std::string(e.input) == " ";
  if (blank && RtDataDirectory(dataDirectory, sizeof dataDirectory) == 0) {
    figures_.run.inputs = {dataDirectory};
  } else {
    figures_.run.inputs = {e.input};
  }
}

// Open addressing with linear probing over a power-of-two table, so hash & mask picks the home
// slot. The size check comes before the lookup, so even a hash already present can trigger growth.
// The returned reference stays valid only until a later call grows the table.
FiguresSink::Spread& FiguresSink::spreadOf(uint64_t hash) {
  hash = slotHash(hash);
  // Keeps the load at most half: with 1024 slots, the 513th entry gives (512+1)*2 = 1026 > 1024,
  // and the table doubles to 2048.
  if ((spreadCount_ + 1) * 2 > spread_.size()) {
    std::vector<Spread> old = std::move(spread_);
    // The first table has 1024 slots; each new slot has hash 0 (free), no last database and a
    // count of 0.
    spread_.assign(old.empty() ? 1024 : old.size() * 2, Spread{0, kNoDatabase, 0});
    const size_t mask = spread_.size() - 1;
    for (const Spread& s : old) {
      if (s.hash == 0) continue;
      size_t at = s.hash & mask;
      while (spread_[at].hash != 0) at = (at + 1) & mask;
      spread_[at] = s;
    }
  }
  const size_t mask = spread_.size() - 1;
  // Because at least half of the slots stay free, the probe always reaches a match or a free slot.
  size_t at = hash & mask;
  while (spread_[at].hash != 0 && spread_[at].hash != hash) at = (at + 1) & mask;
  if (spread_[at].hash == 0) {
    spread_[at].hash = hash;
    ++spreadCount_;
  }
  return spread_[at];
}

// Read-only probe along the same path as spreadOf. A table that is empty, whether unused or
// dropped, gives 0. Entries are never removed one by one, so a free slot ends the search.
uint32_t FiguresSink::databasesOf(uint64_t hash) const {
  if (spread_.empty()) return 0;
  hash = slotHash(hash);
  const size_t mask = spread_.size() - 1;
  for (size_t at = hash & mask; spread_[at].hash != 0; at = (at + 1) & mask) {
    if (spread_[at].hash == hash) return spread_[at].databases;
  }
  return 0;
}

void FiguresSink::attachment(const AttachmentFound& e) {
  // Number 0 means no database has begun yet: such attachments get a slot but add no database. A
  // hash seen in databases 1, 1 and 3 ends with a count of 2, because lastDatabase stops repeats
  // within one database.
  if (!request_.lookForDuplicates || outOfMemory_) return;
  try {
    Spread& spread = spreadOf(e.hash);
    if (spread.lastDatabase != databaseNumber_ && databaseNumber_ != 0) {
      spread.lastDatabase = databaseNumber_;
      ++spread.databases;
    }
  } catch (const std::bad_alloc&) {
    dropFigures();
  }
}

// Swapping with an empty vector releases the capacity, which clear() would keep. outOfMemory_
// makes attachment, endDatabase and endRun skip their work and makes endRun hold the failure line.
void FiguresSink::dropFigures() {
  outOfMemory_ = true;
  std::vector<Spread>().swap(spread_);
  spreadCount_ = 0;
  std::vector<ReportDatabase>().swap(figures_.databases);
}

void FiguresSink::endDatabase(uint16_t) {
  if (outOfMemory_) return;
  try {
    addDatabaseRow();
  } catch (const std::bad_alloc&) {
    dropFigures();
  }
}

// Reads the counting sink's current database record, so this must run before that record is reset
// at the end of the database. Counts are filled only for analysed databases, narrowed to the row's
// 32 bits, and repeated copies are filled only when duplicates are looked for.
void FiguresSink::addDatabaseRow() {
  const DatabaseEstimate& record = counts_.database();
  ReportDatabase row;
  row.name = record.name;
  row.sizeKb = static_cast<uint32_t>(record.sizeKb);
  row.analysed = record.analysed != 0;
  if (row.analysed) {
    // As the row shows them: the database's own 32-bit figures.
    const uint32_t storedKb = static_cast<uint32_t>(record.storedKb);
    row.attachments = record.attachmentCount;
    row.duplicates = record.duplicateCount;
    row.storedKb = storedKb;
    row.duplicateKb = static_cast<uint32_t>(record.duplicateKb);
    row.uniqueKb = static_cast<uint32_t>(record.uniqueKb);
    row.newSizeKb = RemainingKb(row.sizeKb, storedKb);
    row.storedBytes = record.storedBytes;
    row.duplicateBytes = record.duplicateBytes;
    if (request_.lookForDuplicates) {
      row.repeatedCopies = record.repeatedCount;
      row.repeatedKb = record.repeatedKb;
      row.repeatedBytes = record.repeatedBytes;
    }
  }
  figures_.databases.push_back(std::move(row));
}

void FiguresSink::fillFigures(const RunFigures& f) {
  ReportTotals& t = figures_.totals;
  t.databasesAnalysed = f.analysedDatabases;
  t.databasesSkippedErrors = f.reportedErrors;
  t.databasesConsidered = f.consideredDatabases;
  t.databasesPassedOver = f.passedOverDatabases;
  t.attachments = f.attachments;
  // Duplicates stay unset when they are not looked for; analyzerRecordErrors is the value
  // sourceEnd passed, and it is set only in Analyzer mode.
  if (request_.lookForDuplicates) t.duplicates = f.duplicates;
  t.storeFiles = f.storeObjects;
  t.databaseKb = f.databaseKb;
  t.totalDatabaseKb = f.totalDatabaseKb;
  t.passedOverKb = f.passedOverKb;
  t.storedKb = f.storedKb;
  t.duplicateKb = f.duplicateKb;
  t.uniqueKb = f.uniqueKb;
  t.velkifiedKb = f.velkifiedKb;
  t.storeKb = f.storeKb;
  t.savingsKb = f.savingsKb;
  for (int i = 0; i < 4; ++i) t.compression[i] = f.compression[i];
  if (mode_ == RunMode::Analyzer) t.analyzerRecordErrors = recordErrors_;
  t.storedBytes = f.storedBytes;
  t.duplicateBytes = f.duplicateBytes;
  t.uniqueBytes = f.uniqueBytes;

  figures_.run.sampled = (settings_.flags & FLAG_SAMPLE) != 0;
  // percent_ is the header's value if a header came, otherwise the one from the settings.
  figures_.run.percent = percent_;
  if (figures_.run.sampled) {
    ReportExtrapolation e;
    e.shareAnalysed = f.analysedShare;
    e.attachments = rounded(f.extrapolated.attachments);
    e.duplicates = rounded(f.extrapolated.duplicates);
    e.velkifiedKb = f.extrapolated.velkifiedKb;
    e.storeKb = f.extrapolated.storeKb;
    e.savingsKb = f.extrapolated.savingsKb;
    figures_.extrapolation = e;
  }

  for (int i = 0; i < BUCKET_COUNT; ++i) {
    const SizeBucket& row = f.buckets.rows[i];
    ReportBucket& b = figures_.buckets[i];
    b.limitBytes = row.limit;
    b.count = row.count;
    b.kb = row.kb;
    b.uniqueKb = row.uniqueKb;
    b.spacePercent = row.percent;
    b.bytes = row.bytes;
    b.uniqueBytes = row.uniqueBytes;
  }
  // One row fewer than the buckets: row k starts at bucket k-1's limit (row 0 at 0), so row 2's
  // minimum is rows[1].limit.
  for (int k = 0; k < BUCKET_COUNT - 1; ++k) {
    ReportMinimumSize& m = figures_.minimumSizes[k];
    m.minimumBytes = k == 0 ? 0 : f.buckets.rows[k - 1].limit;
    m.attachments = f.buckets.rows[k].countFromHere;
    m.storeFiles = f.buckets.rows[k].uniqueCountFromHere;
    m.storeKb = f.buckets.rows[k].uniqueKbFromHere;
  }
}

// Keeps the best kReportTopDuplicates entries in a heap whose front is the weakest kept entry. An
// entry with 3 copies of 1000 stored bytes saves (3-1)*1000 = 2000 bytes. When the heap is full, a
// candidate that does not beat the front is dropped before its database count is looked up.
void FiguresSink::fillTopDuplicates() {
  if (!request_.lookForDuplicates) return;
  std::vector<ReportDuplicate>& top = figures_.topDuplicates;
  // Largest saving first; equal savings by name, then size, so the choice is stable.
  auto before = [](const ReportDuplicate& a, const ReportDuplicate& b) {
    if (a.savedBytes != b.savedBytes) return a.savedBytes > b.savedBytes;
    if (a.name != b.name) return a.name < b.name;
    return a.fileSize < b.fileSize;
  };
  catalogueWalk(counts_.totals().all.catalogue, CATALOGUE_WALK_ALL,
                [&](const AttachmentEntry& entry) {
                  if (entry.refCount < 2) return;
                  ReportDuplicate d;
                  d.savedBytes = uint64_t{entry.refCount - 1} * entry.storedSize;
                  d.name = entry.name;
                  d.fileSize = entry.fileSize;
                  if (top.size() == kReportTopDuplicates && !before(d, top.front())) return;
                  d.storedSize = entry.storedSize;
                  d.copies = entry.refCount;
                  d.databases = databasesOf(catalogueHash(entry));
                  // A heap whose front is the least of the kept ones.
                  top.push_back(std::move(d));
                  std::push_heap(top.begin(), top.end(), before);
                  if (top.size() > kReportTopDuplicates) {
                    std::pop_heap(top.begin(), top.end(), before);
                    top.pop_back();
                  }
                });
  // Sorts ascending by before, which puts the largest saving first.
  std::sort_heap(top.begin(), top.end(), before);
}

void FiguresSink::endRun(const RunEnd& e) {
  // An aborted run writes nothing. Both files are tried one after the other, each failure is held
  // on its own line, and error is reused for both.
  if (!e.normalEnd) return;
  if (counts_.matchedByContent()) figures_.run.match = "content";
  if (!outOfMemory_) {
    try {
      fillFigures(BuildFigures(counts_, mode_));
      fillTopDuplicates();
    } catch (const std::bad_alloc&) {
      dropFigures();
    }
  }
  // Memory ran out here or in the catalogue (duplicates missed): no page or document
  // that would look complete.
  if (outOfMemory_ || counts_.catalogueIncomplete()) {
    fail(
        "velkest: out of memory: the HTML and JSON reports were not written, their figures "
        "would be incomplete");
    return;
  }
  std::string error;
  if (!request_.jsonPath.empty() && !WriteJsonReport(figures_, request_.jsonPath, &error))
    fail("velkest: error writing the JSON report: " + error);
  if (!request_.htmlPath.empty() && !WriteHtmlReport(figures_, request_.htmlPath, &error))
    fail("velkest: error writing the HTML report: " + error);
}

// The line is held in the diagnostics; failed_ lets the driver see that output was lost.
void FiguresSink::fail(const std::string& line) {
  failed_ = true;
  diagnostics_.hold(Diagnostics::Held::Figures, line);
}
