// ReportSink: the report's text, printed as the run goes.
#include "sinks/report_sink.h"

#include "estimate/catalogue.h"
#include "report/database_table.h"
#include "report/histogram.h"
#include "report/summary.h"
#include "runtime/rt.h"

ReportSink::ReportSink(ReportOutput& out, const CountingSink& counts,
                       const RunSettings& settings, bool dataFileOpen)
    : out_(out),
      counts_(counts),
      settings_(settings),
      dataFileOpen_(dataFileOpen),
      percent_(settings.percent) {}

void ReportSink::runStart(const RunStart& e) {
  mode_ = e.mode;
  if (e.mode == RunMode::List) ReportPrintf(out_, "Processing indirect file %s\n", e.input);
  if (e.mode == RunMode::Analyzer)
    ReportPrintf(out_, "Analyzing input file name %s\n", e.input);
}

void ReportSink::inputFailed(const char* what, const char* path, uint16_t status) {
  // The run ends early: the user must learn which path failed and why.
  char text[256] = {};
  RtStatusText(status, text, sizeof text - 1);
  ConsolePrintf(out_, "Error: unable to %s %s: %s (0x%x)\n", what,
                path[0] != '\0' ? path : "(data directory)", text, status & RT_ERROR_MASK);
}

void ReportSink::inputFileFailed(const char* name) {
  ConsolePrintf(out_, "Unable to open file %s\n", name);
}

void ReportSink::beginDatabase(const DatabaseFound& e) {
  // With the report in a file, the console shows which database is being scanned.
  if (mode_ != RunMode::Analyzer && out_.toFile())
    ConsolePrintf(out_, "Processing %s\n", e.path);
}

void ReportSink::attachmentFailed(const char* name, const char* path, uint16_t status) {
  ReportPrintf(out_, "Error reading attachment %s in database %s: 0x%x\n", name, path, status);
}

void ReportSink::listCatalogue(const DatabaseEstimate& record) {
  catalogueWalk(record.catalogue, listingMode(settings_.flags),
                [&](const AttachmentEntry& entry) {
                  listing_.listAttachment(out_, record, entry, listingMode(settings_.flags));
                });
}

void ReportSink::endDatabase(uint16_t) {
  const DatabaseEstimate& record = counts_.database();
  listCatalogue(record);
  PrintDatabaseRow(out_, headerPending_, record, settings_.flags);
  ReportFlush(out_);
}

void ReportSink::abortDatabase(uint16_t) {
  ReportPrintf(out_, "Error: unable to search database.\n");
  ReportFlush(out_);
}

void ReportSink::databaseFailed(const char* path, uint16_t status) {
  ReportPrintf(out_, "Error opening database %s: 0x%x\n", path, status);
  ReportFlush(out_);
}

void ReportSink::sourceEnd(uint32_t recordErrors) {
  ReportPrintf(out_, "\nThe VELK Estimator analyzer encountered %d records with errors\n",
               static_cast<int>(recordErrors));
}

void ReportSink::endRun(const RunEnd& e) {
  if (!e.normalEnd) return;
  // The summary says duplicates were matched by content when the run was told to, or
  // when digests decided (databases imported from mail, which match by content).
  const SummaryView view{settings_.flags, percent_, dataFileOpen_,
                         settings_.matchContent || counts_.matchedByContent()};
  if (mode_ != RunMode::SingleDatabase) listCatalogue(counts_.totals().all);
  const RunFigures figures = BuildFigures(counts_, mode_);
  PrintSummary(out_, figures, view);
  if (!(settings_.flags & FLAG_NO_HISTOGRAM)) PrintSizeHistogram(out_, figures);
}
