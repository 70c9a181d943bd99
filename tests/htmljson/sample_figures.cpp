// Hand-built and generated report figures for the writers' tests and sample pages.
#include "tests/htmljson/sample_figures.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <set>

namespace {

// Bucket i holds stored sizes at or above limit i-1 and below limit i; anything at or above the
// last limit, 1048576 KB, falls in bucket 10.
constexpr uint64_t kDefaultLimitsKb[10] = {4,    8,    16,    32,     64,
                                           1024, 5120, 20480, 102400, 1048576};

// Limits are kept in bytes, so 4 KB becomes 4096; a zero limit marks the open-ended last bucket,
// which the JSON writes as a null limit.
void defaultLimits(ReportFigures& figures) {
  for (size_t i = 0; i < 10; ++i) figures.buckets[i].limitBytes = kDefaultLimitsKb[i] * 1024;
  figures.buckets[10].limitBytes = 0;
}

// The compression index selects one of the four totals.compression counters; index 0 leaves the
// stored size equal to the file size.
struct File {
  std::string name;
  uint64_t fileSize;
  uint64_t storedSize;
  int compression;
};

// A run-wide record per (name, file size) key: how many copies were seen, the sizes of the last
// copy, and which databases held one. It feeds the duplicate totals and topDuplicates.
struct Seen {
  uint64_t copies = 0;
  uint64_t storedSize = 0;
  uint64_t fileSize = 0;
  std::set<size_t> databases;
};

}  // namespace

// The totals are set directly rather than summed from the rows, but they still balance among
// themselves.
ReportFigures HandBuiltFigures() {
  ReportFigures f;
  f.run.mode = "list";
  f.run.inputs = {"lists/dbs \"main\".txt"};
  f.run.match = "name";
  f.run.date = "2026-03-14T09:26:53";
  f.run.version = "1.5";
  defaultLimits(f);

  ReportTotals& t = f.totals;
  t.databasesAnalysed = 3;
  t.databasesSkippedErrors = 1;
  t.databasesConsidered = 3;
  t.attachments = 60;
  // storeFiles 42 is the 60 attachments less the 18 duplicates.
  t.duplicates = 18;
  t.storeFiles = 42;
  t.databaseKb = 5'000'000'000ull;  // beyond 32 bits of KB
  t.totalDatabaseKb = 5'000'000'000ull;
  t.storedKb = 4'999'000'000ull;
  t.duplicateKb = 10'445;
  // uniqueKb + duplicateKb = storedKb: 4,998,989,555 + 10,445 = 4,999,000,000.
  t.uniqueKb = 4'998'989'555ull;
  t.velkifiedKb = 1'000'000;
  t.storeKb = 4'998'989'556ull;
  t.savingsKb = 10'445;
  t.compression = {7, 5, 39, 9};
  t.storedBytes = 5'118'976'123'456ull;
  t.duplicateBytes = 10'696'201;
  // uniqueBytes + duplicateBytes = storedBytes: 5,118,965,427,255 + 10,696,201 =
  // 5,118,976,123,456.
  t.uniqueBytes = 5'118'965'427'255ull;

  // The counts sum to 60, matching totals.attachments.
  const uint64_t counts[11] = {10, 5, 14, 5, 7, 10, 3, 2, 2, 1, 1};
  const float percents[11] = {0.0f, 0.01f, 0.02f, 0.03f, 0.04f, 0.1f,
                              0.1f, 0.3f,  1.6f,  20.7f, 77.2f};
  for (size_t i = 0; i < 11; ++i) {
    f.buckets[i].count = counts[i];
    f.buckets[i].kb = counts[i] * (i + 1) * 3;
    f.buckets[i].uniqueKb = counts[i] * (i + 1) * 2;
    f.buckets[i].spacePercent = percents[i];
    // The added 17 and 5 keep the byte figures off exact multiples of 1024.
    f.buckets[i].bytes = f.buckets[i].kb * 1024 + 17;
    f.buckets[i].uniqueBytes = f.buckets[i].uniqueKb * 1024 + 5;
  }
  // Row k counts files at or above bucket k-1's limit, so each row drops the previous bucket's
  // count: 60, 50, 45, 31, and so on.
  uint64_t files = 60;
  for (size_t k = 0; k < 10; ++k) {
    f.minimumSizes[k].minimumBytes = k == 0 ? 0 : f.buckets[k - 1].limitBytes;
    f.minimumSizes[k].attachments = files;
    f.minimumSizes[k].storeFiles = files * 7 / 10;  // 42 with no minimum, as the totals
    f.minimumSizes[k].storeKb = 5'000'000 - 1000 * k;
    files -= counts[k];
  }

  ReportDatabase quoted;
  // The name holds a quote, a backslash, a newline and a control character, one of each kind the
  // JSON writer has to escape.
  quoted.name = "mail/a\"b\\c\nd\x01.zdx";
  quoted.sizeKb = 4'900'000'000ull;
  quoted.attachments = 30;
  quoted.duplicates = 9;
  quoted.storedKb = 4'899'990'000ull;
  quoted.duplicateKb = 9'500;
  quoted.uniqueKb = 4'899'980'500ull;
  quoted.newSizeKb = 10'000;
  quoted.storedBytes = 5'017'589'760'123ull;
  quoted.duplicateBytes = 9'728'123;
  quoted.repeatedCopies = 9;  // the first database: its own duplicates only
  quoted.repeatedKb = 9'500;
  quoted.repeatedBytes = 9'728'123;
  ReportDatabase markup;
  markup.name = "<script>alert('x')</script>&amp;.zdx";
  markup.sizeKb = 2'400;
  markup.attachments = 10;
  markup.duplicates = 2;
  markup.storedKb = 2'376;
  markup.duplicateKb = 120;
  markup.uniqueKb = 2'256;
  markup.newSizeKb = 24;
  markup.storedBytes = 2'433'100;
  markup.duplicateBytes = 123'000;
  // Repeated copies count copies already seen anywhere earlier in the run, so they can exceed the
  // database's own 2 duplicates.
  markup.repeatedCopies = 4;
  markup.repeatedKb = 159;
  markup.repeatedBytes = 163'000;
  ReportDatabase latin1;
  latin1.name =
      "\xDC"
      "bersicht \xFF\xFE \xC3\x9C \xE2\x82 \xF0\x9F\x93\x8E.zdx";
  latin1.sizeKb = 1'600;
  latin1.attachments = 20;
  latin1.duplicates = 3;
  latin1.storedKb = 1'577;
  latin1.duplicateKb = 786;
  latin1.uniqueKb = 791;
  latin1.newSizeKb = 23;
  latin1.storedBytes = 1'657'162;
  latin1.duplicateBytes = 805'078;
  latin1.repeatedCopies = 5;
  latin1.repeatedKb = 786;
  latin1.repeatedBytes = 805'078;
  f.databases = {quoted, markup, latin1};

  // The fields are name, file size, stored size, copies, databases and saved bytes; saved is
  // (copies - 1) * stored, so 2 * 784,591 = 1,569,182.
  f.topDuplicates = {
      {"signature.gif", 1'906'556, 784'591, 3, 2, 1'569'182},
      {"IMG_2043.JPG <b>", 7'128, 6'308, 2, 1, 6'308},
  };
  return f;
}

// Every figure comes from one engine seeded by server.seed, so the same SampleServer gives the
// same figures on a given standard library; totals, buckets, minimum sizes and top duplicates are
// summed from the same generated attachments, so they agree.
ReportFigures GeneratedFigures(const SampleServer& server) {
  ReportFigures f;
  f.run.mode = "directory";
  f.run.inputs = {"/srv/zdx/data"};
  f.run.sampled = server.samplePercent != 0;
  f.run.percent = server.samplePercent;
  f.run.match = "name";
  f.run.date = "2026-03-14T09:26:53";
  f.run.version = "1.5";
  defaultLimits(f);

  std::mt19937 random(server.seed);
  const auto uniform = [&](double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(random);
  };
  // Sizes spread over orders of magnitude, as attachments are: log-uniform 200 B - 40 MB.
  const auto fileSize = [&] { return static_cast<uint64_t>(std::exp(uniform(5.3, 17.5))); };
  const auto makeFile = [&](const std::string& name) {
    File file{name, fileSize(), 0, static_cast<int>(random() % 4)};
    // The max keeps every stored size at least one byte.
    file.storedSize = std::max<uint64_t>(
        1, static_cast<uint64_t>(static_cast<double>(file.fileSize) *
                                 (file.compression == 0 ? 1.0 : uniform(0.35, 0.95))));
    return file;
  };

  const char* shared[] = {"signature.gif",       "logo.png",          "image001.png",
                          "Q3 results.xlsx",     "Übersicht.pdf",     "price list.xls",
                          "newsletter.html",     "handbook-2026.pdf", "team photo.jpg",
                          "contract draft.docx", "IMG_2043.JPG",      "quarterly-review.pptx"};
  std::vector<File> pool;
  // Reusing a pool file repeats its (name, file size) key, and that repetition is what produces
  // duplicates across databases.
  for (const char* name : shared) pool.push_back(makeFile(name));

  const char* people[] = {"adams",  "baker", "chen",  "dubois",   "evans", "fischer", "garcia",
                          "hansen", "ito",   "jones", "kowalski", "lopez", "meyer",   "novak"};
  std::map<std::pair<std::string, uint64_t>, Seen> runCatalogue;
  ReportTotals& t = f.totals;
  std::array<uint64_t, 11> distinctIn{};  // first occurrences per bucket
  for (int d = 0; d < server.databases; ++d) {
    ReportDatabase db;
    // After the first fourteen mail names, the index is appended to keep names unique; for
    // example, d = 15 reuses the first name with "15".
    db.name = d == 0 ? "apps/names.zdx"
                     : "mail/" + std::string(people[(d - 1) % 14]) +
                           (d > 14 ? std::to_string(d) : "") + ".zdx";
    // With sampling, each database is analysed with about samplePercent in 100 odds; without it,
    // the draw is skipped entirely, which shifts every later draw.
    const bool analysed = !f.run.sampled || random() % 100 < server.samplePercent;
    db.analysed = analysed;
    std::set<std::pair<std::string, uint64_t>> inDatabase;
    // The count is at least half of attachmentsPerDatabase and below one and a half times it; for
    // example, 30 gives 15 to 44.
    const int count =
        server.attachmentsPerDatabase / 2 +
        static_cast<int>(random() % static_cast<uint32_t>(server.attachmentsPerDatabase));
    uint64_t storedKb = 0;
    if (analysed) db.repeatedCopies = 0;
    for (int a = 0; a < count; ++a) {
      // About 38 in 100 attachments are drawn from the shared pool.
      const File file =
          random() % 100 < 38
              ? pool[random() % pool.size()]
              : makeFile("attachment-" + std::to_string(d) + "-" + std::to_string(a) + ".pdf");
      // KB is truncated by the shift, so 1500 bytes count as 1 KB; the sum also runs for
      // passed-over databases so their size stays realistic.
      storedKb += file.storedSize >> 10;
      if (!analysed) continue;
      const auto key = std::make_pair(file.name, file.fileSize);
      const uint64_t kb = file.storedSize >> 10;
      db.attachments += 1;
      db.storedKb += kb;
      db.storedBytes += file.storedSize;
      // inDatabase finds duplicates within this database, while runCatalogue finds them run-wide,
      // so a second copy in the same database counts in both.
      if (!inDatabase.insert(key).second) {
        db.duplicates += 1;
        db.duplicateKb += kb;
        db.duplicateBytes += file.storedSize;
      } else {
        db.uniqueKb += kb;
      }
      Seen& seen = runCatalogue[key];
      const bool first = seen.copies == 0;
      seen.copies += 1;
      seen.storedSize = file.storedSize;
      seen.fileSize = file.fileSize;
      seen.databases.insert(static_cast<size_t>(d));
      t.attachments += 1;
      t.compression[static_cast<size_t>(file.compression)] += 1;
      t.storedKb += kb;
      t.storedBytes += file.storedSize;
      if (first) {
        t.uniqueKb += kb;
        t.uniqueBytes += file.storedSize;
      } else {
        t.duplicateKb += kb;
        t.duplicateBytes += file.storedSize;
        *db.repeatedCopies += 1;
        db.repeatedKb += kb;
        db.repeatedBytes += file.storedSize;
      }
      size_t bucket = 0;
      while (bucket < 10 && file.storedSize >= f.buckets[bucket].limitBytes) ++bucket;
      f.buckets[bucket].count += 1;
      f.buckets[bucket].kb += kb;
      f.buckets[bucket].bytes += file.storedSize;
      if (first) {
        distinctIn[bucket] += 1;
        f.buckets[bucket].uniqueKb += kb;
        f.buckets[bucket].uniqueBytes += file.storedSize;
      }
    }
    // The size is the stored KB plus 10 to 60 percent plus 200 to 599 KB, always above
    // db.storedKb, so the subtraction on the next line cannot wrap.
    db.sizeKb = storedKb +
                static_cast<uint64_t>(static_cast<double>(storedKb) * uniform(0.1, 0.6)) + 200 +
                random() % 400;
    db.newSizeKb = db.sizeKb - db.storedKb;
    t.databasesConsidered += 1;
    t.totalDatabaseKb += db.sizeKb;
    if (analysed) {
      t.databasesAnalysed += 1;
      t.databaseKb += db.sizeKb;
    } else {
      t.databasesPassedOver += 1;
      t.passedOverKb += db.sizeKb;
      // The passed-over row keeps only its name and size, and its counts stay out of the totals.
      ReportDatabase passed;
      passed.name = db.name;
      passed.sizeKb = db.sizeKb;
      passed.analysed = false;
      db = passed;
    }
    f.databases.push_back(db);
  }

  uint64_t duplicates = 0;
  // Copies beyond the first of each key are duplicates: 3 copies give 2.
  for (const auto& [key, seen] : runCatalogue) duplicates += seen.copies - 1;
  t.duplicates = duplicates;
  t.storeFiles = t.attachments - duplicates;
  t.velkifiedKb = t.databaseKb >= t.storedKb ? t.databaseKb - t.storedKb : 0;
  // Each store file adds 40 bytes, truncated to KB: 1024 files add 40 KB.
  t.storeKb = t.uniqueKb + t.storeFiles * 40 / 1024;
  t.savingsKb = t.duplicateKb;

  // Shares in single precision, as the text report computes them.
  const float total = static_cast<float>(t.storedKb) / 1024.0f;
  uint64_t filesFromHere = 0;
  uint64_t uniqueFromHere = 0;
  uint64_t distinctFromHere = 0;
  std::array<uint64_t, 11> filesAt{};
  std::array<uint64_t, 11> distinctAt{};
  std::array<uint64_t, 11> uniqueAt{};
  // Walking from the largest bucket down makes each running sum an "at or above this bucket"
  // figure for the minimum-size rows.
  for (int i = 10; i >= 0; --i) {
    ReportBucket& bucket = f.buckets[static_cast<size_t>(i)];
    const float part = static_cast<float>(bucket.kb) / 1024.0f;
    bucket.spacePercent = 100.0f - ((total - part) / total) * 100.0f;
    filesFromHere += bucket.count;
    uniqueFromHere += bucket.uniqueKb;
    distinctFromHere += distinctIn[static_cast<size_t>(i)];
    filesAt[static_cast<size_t>(i)] = filesFromHere;
    distinctAt[static_cast<size_t>(i)] = distinctFromHere;
    uniqueAt[static_cast<size_t>(i)] = uniqueFromHere;
  }
  // Row 0 takes the sums over every bucket, so its distinct files equal the number of keys, which
  // is totals.storeFiles.
  for (size_t k = 0; k < 10; ++k) {
    f.minimumSizes[k] = {k == 0 ? 0 : f.buckets[k - 1].limitBytes, filesAt[k], distinctAt[k],
                         uniqueAt[k]};
  }

  for (const auto& [key, seen] : runCatalogue) {
    if (seen.copies < 2) continue;
    f.topDuplicates.push_back({key.first, seen.fileSize, seen.storedSize, seen.copies,
                               seen.databases.size(), (seen.copies - 1) * seen.storedSize});
  }
  // Ties in saved bytes have no set order.
  std::sort(f.topDuplicates.begin(), f.topDuplicates.end(),
            [](const ReportDuplicate& a, const ReportDuplicate& b) {
              return a.savedBytes > b.savedBytes;
            });
  if (f.topDuplicates.size() > kReportTopDuplicates)
    f.topDuplicates.resize(kReportTopDuplicates);

  if (f.run.sampled) {
    // A zero total counts as fully analysed to avoid dividing by zero; for example, 1000 KB with
    // 700 passed over gives 0.3, and 60 attachments extrapolate to 200.
    const float share = t.totalDatabaseKb == 0
                            ? 1.0f
                            : static_cast<float>(t.totalDatabaseKb - t.passedOverKb) /
                                  static_cast<float>(t.totalDatabaseKb);
    ReportExtrapolation e;
    e.shareAnalysed = share;
    e.attachments =
        static_cast<uint64_t>(std::nearbyint(static_cast<float>(t.attachments) / share));
    e.duplicates =
        static_cast<uint64_t>(std::nearbyint(static_cast<float>(duplicates) / share));
    // KB figures are truncated, while counts are rounded to the nearest value.
    e.velkifiedKb = static_cast<uint64_t>(static_cast<float>(t.velkifiedKb) / share);
    e.storeKb = static_cast<uint64_t>(
        (static_cast<float>(t.uniqueKb) + static_cast<float>(t.storeFiles) * 40.0f / 1024.0f) /
        share);
    e.savingsKb = static_cast<uint64_t>(static_cast<float>(t.duplicateKb) / share);
    f.extrapolation = e;
  }
  return f;
}
