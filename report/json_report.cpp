// The JSON report: every block of the figures, in the order of the schema.
#include "report/json_report.h"

#include <cmath>

#include "report/atomic_file.h"
#include "report/json_builder.h"

namespace {

constexpr int kSchemaVersion = 1;

// Writes the "run" object. buckets is passed only for "bucket_limits_kb", which lists the upper
// bound of every row but the last in truncated KB: 11 rows give 10 numbers, and a 1536-byte limit
// shows as 1.
void writeRun(JsonBuilder& json, const ReportRun& run,
              const std::array<ReportBucket, kReportBucketCount>& buckets) {
  json.key("run");
  json.beginObject();
  json.key("inputs");
  json.beginArray();
  for (const std::string& input : run.inputs) json.string(input);
  json.endArray();
  json.field("sampled", run.sampled);
  json.key("sample_percent");
  // The percentage is kept only in sampled runs: a percent of 10 gives 10 when sampled and null
  // otherwise, whatever percent holds.
  json.optionalInteger(run.sampled ? std::optional<uint64_t>(run.percent) : std::nullopt);
  json.field("match", run.match);
  json.field("date", run.date);
  json.field("version", run.version);
  json.key("bucket_limits_kb");
  json.beginArray();
  // The last bucket has no upper bound.
  for (size_t i = 0; i + 1 < buckets.size(); ++i) json.integer(buckets[i].limitBytes / 1024);
  json.endArray();
  json.endObject();
}

// Members come out in call order, which sets the key order of "totals". duplicates and
// analyzerRecordErrors are optionals, so field writes null for them when they are absent.
void writeTotals(JsonBuilder& json, const ReportTotals& totals) {
  json.key("totals");
  json.beginObject();
  json.field("databases_analysed", totals.databasesAnalysed);
  json.field("databases_skipped_errors", totals.databasesSkippedErrors);
  json.field("databases_considered", totals.databasesConsidered);
  json.field("databases_passed_over", totals.databasesPassedOver);
  json.field("attachments", totals.attachments);
  json.field("duplicates", totals.duplicates);
  json.field("store_files", totals.storeFiles);
  json.field("database_kb", totals.databaseKb);
  json.field("total_database_kb", totals.totalDatabaseKb);
  // The key is "skipped_kb" while the figure is passedOverKb, the size of the databases left out
  // by sampling.
  json.field("skipped_kb", totals.passedOverKb);
  json.field("stored_kb", totals.storedKb);
  json.field("duplicate_kb", totals.duplicateKb);
  json.field("unique_kb", totals.uniqueKb);
  json.field("velkified_kb", totals.velkifiedKb);
  json.field("store_kb", totals.storeKb);
  json.field("savings_kb", totals.savingsKb);
  json.field("stored_bytes", totals.storedBytes);
  json.field("duplicate_bytes", totals.duplicateBytes);
  json.field("unique_bytes", totals.uniqueBytes);
  json.key("compression");
  json.beginObject();
  // Indexes 0 to 3 follow the order of ReportTotals::compression, so each key names the server
  // type at that index.
  json.field("none", totals.compression[0]);
  json.field("huffman", totals.compression[1]);
  json.field("lz1", totals.compression[2]);
  json.field("huffman_on_lz1", totals.compression[3]);
  json.endObject();
  json.field("analyzer_records_with_errors", totals.analyzerRecordErrors);
  json.endObject();
}

// The key is written before the check, so the member is always present: null when the run was not
// sampled, an object otherwise. The return only ends the function after null().
void writeExtrapolation(JsonBuilder& json, const std::optional<ReportExtrapolation>& figures) {
  json.key("extrapolation");
  if (!figures.has_value()) return json.null();
  json.beginObject();
  // A double, so number(double) writes it and a non-finite share would come out as null.
  json.field("share_analysed", figures->shareAnalysed);
  json.field("attachments", figures->attachments);
  json.field("duplicates", figures->duplicates);
  json.field("velkified_kb", figures->velkifiedKb);
  json.field("store_kb", figures->storeKb);
  json.field("savings_kb", figures->savingsKb);
  json.endObject();
}

// One object per row, in array order. Only the last row is unbounded, since i + 1 equals
// rows.size() there (i = 10 of 11 rows), so it gets null for both limits.
void writeBuckets(JsonBuilder& json, const std::array<ReportBucket, kReportBucketCount>& rows) {
  json.key("buckets");
  json.beginArray();
  for (size_t i = 0; i < rows.size(); ++i) {
    const ReportBucket& bucket = rows[i];
    json.beginObject();
    const bool bounded = i + 1 < rows.size();
    json.field("limit_kb",
               bounded ? std::optional<uint64_t>(bucket.limitBytes / 1024) : std::nullopt);
    json.field("limit_bytes",
               bounded ? std::optional<uint64_t>(bucket.limitBytes) : std::nullopt);
    json.field("count", bucket.count);
    json.field("kb", bucket.kb);
    json.field("unique_kb", bucket.uniqueKb);
    // 0/0 when the run counted no attachment space; the share is then 0.
    json.field("space_percent",
               std::isfinite(bucket.spacePercent) ? bucket.spacePercent : 0.0f);
    json.field("bytes", bucket.bytes);
    json.field("unique_bytes", bucket.uniqueBytes);
    json.endObject();
  }
  json.endArray();
}

void writeMinimumSizes(JsonBuilder& json,
                       const std::array<ReportMinimumSize, kReportMinimumSizeCount>& rows) {
  json.key("minimum_sizes");
  json.beginArray();
  for (const ReportMinimumSize& row : rows) {
    json.beginObject();
    json.field("minimum_bytes", row.minimumBytes);
    json.field("store_files", row.attachments);
    json.field("distinct_files", row.storeFiles);
    json.field("store_kb", row.storeKb);
    json.endObject();
  }
  json.endArray();
}

// One object per database in the vector's order, passed-over ones included. analysed tells them
// apart, and their other counts are written as held.
void writeDatabases(JsonBuilder& json, const std::vector<ReportDatabase>& rows) {
  json.key("databases");
  json.beginArray();
  for (const ReportDatabase& row : rows) {
    json.beginObject();
    json.field("name", row.name);
    json.field("size_kb", row.sizeKb);
    json.field("analysed", row.analysed);
    json.field("attachments", row.attachments);
    json.field("duplicates", row.duplicates);
    json.field("stored_kb", row.storedKb);
    json.field("duplicate_kb", row.duplicateKb);
    json.field("unique_kb", row.uniqueKb);
    json.field("new_size_kb", row.newSizeKb);
    json.field("stored_bytes", row.storedBytes);
    json.field("duplicate_bytes", row.duplicateBytes);
    // Null, like the totals' duplicates, where duplicates were not looked for (-c).
    const bool repeats = row.repeatedCopies.has_value();
    json.field("repeated_copies", row.repeatedCopies);
    // repeatedKb and repeatedBytes have no optional of their own, so they follow repeatedCopies:
    // the three are null together or numbers together.
    json.field("repeated_kb", repeats ? std::optional<uint64_t>(row.repeatedKb) : std::nullopt);
    json.field("repeated_bytes",
               repeats ? std::optional<uint64_t>(row.repeatedBytes) : std::nullopt);
    json.endObject();
  }
  json.endArray();
}

// Rows are written in the order held, with no sorting or limit here; the order and the count are
// the caller's.
void writeTopDuplicates(JsonBuilder& json, const std::vector<ReportDuplicate>& rows) {
  json.key("top_duplicates");
  json.beginArray();
  for (const ReportDuplicate& row : rows) {
    json.beginObject();
    json.field("name", row.name);
    json.field("file_bytes", row.fileSize);
    json.field("stored_bytes", row.storedSize);
    json.field("copies", row.copies);
    json.field("databases", row.databases);
    json.field("saved_bytes", row.savedBytes);
    json.endObject();
  }
  json.endArray();
}

}  // namespace

// Each write* call adds one member to the top-level object, so the calls must sit between
// beginObject and endObject. Their order is the key order: schema, mode, run, totals,
// extrapolation, buckets, minimum_sizes, databases, top_duplicates.
std::string JsonReportText(const ReportFigures& figures) {
  JsonBuilder json;
  json.beginObject();
  json.field("schema", kSchemaVersion);
  json.field("mode", figures.run.mode);
  writeRun(json, figures.run, figures.buckets);
  writeTotals(json, figures.totals);
  writeExtrapolation(json, figures.extrapolation);
  writeBuckets(json, figures.buckets);
  writeMinimumSizes(json, figures.minimumSizes);
  writeDatabases(json, figures.databases);
  writeTopDuplicates(json, figures.topDuplicates);
  json.endObject();
  // The outermost container is closed by now, so the text ends with a newline.
  return json.text();
}

// The whole text is built in memory before the file is touched; WriteFileAtomically's result and
// *error are passed back unchanged.
bool WriteJsonReport(const ReportFigures& figures, const std::string& path,
                     std::string* error) {
  return WriteFileAtomically(path, JsonReportText(figures), error);
}
