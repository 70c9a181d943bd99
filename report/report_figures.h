// The figures of one finished run, as one plain value: what the HTML page and the JSON
// document show. Whoever collects them at the end of a run fills this record; the writers
// only read it, so they can be tested on hand-built figures.
//
// KB values are the text report's: each attachment's stored size in whole KB, truncated,
// summed. They are held in 64 bits, so the same record serves sums beyond 32 bits. The
// *_bytes fields are the exact sums of the same attachments' stored sizes in bytes.
// Names and paths are arbitrary bytes; the writers make them valid text themselves.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// How the run was made.
struct ReportRun {
  std::string mode;                 // "directory", "single", "list" or "analyzer"
  std::vector<std::string> inputs;  // the path scanned, the -i list, or the data files read
  bool sampled = false;             // -p: a share of the databases was analysed
  uint32_t percent = 0;             // the sampling percentage (meaningful when sampled)
  std::string match = "name";       // "name" or "content": how duplicates were matched
  std::string date;                 // when the run started, ISO 8601 ("2026-03-14T09:26:53")
  std::string version;              // the program's version text ("1.5")
};

struct ReportTotals {
  uint64_t databasesAnalysed = 0;
  uint64_t databasesSkippedErrors = 0;  // could not be opened or read
  uint64_t databasesConsidered = 0;     // every database reached, sampled or not
  uint64_t databasesPassedOver = 0;     // left out by sampling
  uint64_t attachments = 0;
  std::optional<uint64_t> duplicates;  // absent where the text report says N/A (-c)
  uint64_t storeFiles = 0;             // distinct objects the store would hold
  uint64_t databaseKb = 0;             // size of the databases analysed
  uint64_t totalDatabaseKb = 0;        // size of every database reached (sampled runs)
  uint64_t passedOverKb = 0;           // size of the databases passed over
  uint64_t storedKb = 0;               // attachment space in the databases today
  uint64_t duplicateKb = 0;
  uint64_t uniqueKb = 0;
  uint64_t velkifiedKb = 0;  // databaseKb - storedKb, never below 0
  uint64_t storeKb = 0;      // uniqueKb + 40 bytes per distinct object, in whole KB
  uint64_t savingsKb = 0;
  // None, Huffman, LZ1, Huffman on LZ1 servers.
  std::array<uint64_t, 4> compression = {0, 0, 0, 0};
  std::optional<uint64_t> analyzerRecordErrors;  // analyzer runs only
  // Exact sums.
  uint64_t storedBytes = 0;
  uint64_t duplicateBytes = 0;
  uint64_t uniqueBytes = 0;
};

// The sampled run's figures scaled up to the whole server, as the text report prints
// them (counts rounded to whole numbers, sizes truncated to KB).
struct ReportExtrapolation {
  double shareAnalysed = 1.0;  // the analysed share of database space, (0, 1]
  uint64_t attachments = 0;
  uint64_t duplicates = 0;
  uint64_t velkifiedKb = 0;
  uint64_t storeKb = 0;
  uint64_t savingsKb = 0;
};

// One row of the size distribution: the attachments whose stored size is below limit
// and at or above the previous row's limit.
struct ReportBucket {
  uint64_t limitBytes = 0;  // exclusive upper bound; ignored in the last row (no bound)
  uint64_t count = 0;
  uint64_t kb = 0;
  uint64_t uniqueKb = 0;
  float spacePercent = 0.0f;  // share of the run's attachment space, as the text report
  uint64_t bytes = 0;         // exact
  uint64_t uniqueBytes = 0;   // exact
};

// One line of the minimum-size table: what the store would hold if only attachments of
// at least minimumBytes went there.
struct ReportMinimumSize {
  uint64_t minimumBytes = 0;
  uint64_t attachments = 0;  // attachments of at least that size, copies included (the
                             // text report's ".qbj files")
  uint64_t storeFiles = 0;   // the distinct ones among them: at minimum 0, the
                             // totals' storeFiles
  uint64_t storeKb = 0;      // space of the distinct ones
};

struct ReportDatabase {
  std::string name;
  uint64_t sizeKb = 0;
  bool analysed = true;  // false: passed over by sampling (only name and size count)
  uint64_t attachments = 0;
  uint64_t duplicates = 0;
  uint64_t storedKb = 0;
  uint64_t duplicateKb = 0;
  uint64_t uniqueKb = 0;
  uint64_t newSizeKb = 0;  // sizeKb - storedKb, never below 0
  uint64_t storedBytes = 0;
  uint64_t duplicateBytes = 0;
  // The database's attachments that copy one first seen earlier in the run, in any
  // database (this one included): its share of the run's saving. Absent when duplicates
  // are not looked for (-c).
  std::optional<uint64_t> repeatedCopies;
  uint64_t repeatedKb = 0;
  uint64_t repeatedBytes = 0;  // exact
};

// A much repeated attachment of the run-wide catalogue.
struct ReportDuplicate {
  std::string name;
  uint64_t fileSize = 0;    // bytes
  uint64_t storedSize = 0;  // bytes, one copy
  uint64_t copies = 0;      // occurrences in the run
  uint64_t databases = 0;   // databases it occurs in
  uint64_t savedBytes = 0;  // (copies - 1) * storedSize
};

constexpr size_t kReportBucketCount = 11;
constexpr size_t kReportMinimumSizeCount = 10;
constexpr size_t kReportTopDuplicates = 25;

struct ReportFigures {
  ReportRun run;
  ReportTotals totals;
  std::optional<ReportExtrapolation> extrapolation;  // sampled runs
  std::array<ReportBucket, kReportBucketCount> buckets;
  std::array<ReportMinimumSize, kReportMinimumSizeCount> minimumSizes;
  std::vector<ReportDatabase> databases;  // in report order
  // At most kReportTopDuplicates, by savedBytes, largest first.
  std::vector<ReportDuplicate> topDuplicates;
};
