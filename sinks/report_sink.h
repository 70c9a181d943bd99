// ReportSink: prints the report as the sources find the databases: progress lines and
// failures on the console, a table row (and with -v the listing) per database, and at
// the end of a completed run the closing reports (run-wide listing, summary, histogram
// and minimum-size table). It reads the counting sink's records, so it is added after it.
#pragma once

#include "output/report_output.h"
#include "report/listing.h"
#include "run/run_settings.h"
#include "run/sink.h"
#include "sinks/counting_sink.h"

class ReportSink final : public Sink {
 public:
  ReportSink(ReportOutput& out, const CountingSink& counts, const RunSettings& settings,
             bool dataFileOpen);

  void runStart(const RunStart& e) override;
  void header(const RunHeader& e) override { percent_ = e.percent; }
  void inputFailed(const char* what, const char* path, uint16_t status) override;
  void inputFileFailed(const char* name) override;
  void beginDatabase(const DatabaseFound& e) override;
  void attachmentFailed(const char* name, const char* path, uint16_t status) override;
  void endDatabase(uint16_t status) override;
  void abortDatabase(uint16_t status) override;
  void databaseFailed(const char* path, uint16_t status) override;
  void sourceEnd(uint32_t recordErrors) override;
  bool takesAttachments() const override { return false; }
  void endRun(const RunEnd& e) override;

 private:
  void listCatalogue(const DatabaseEstimate& record);

  ReportOutput& out_;
  const CountingSink& counts_;
  const RunSettings& settings_;
  bool dataFileOpen_;
  RunMode mode_ = RunMode::Directory;
  uint16_t percent_;           // the sampling percentage the summary names
  bool headerPending_ = true;  // the table's header comes before its first row
  AttachmentListing listing_;
};
