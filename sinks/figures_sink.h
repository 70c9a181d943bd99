// FiguresSink: gathers the run's figures for the HTML page (VELKEST_HTML) and the JSON
// document (VELKEST_JSON) and writes them when a completed run has printed its closing
// reports: the same figures as the text report, the exact byte sums beside them, each
// database's row, and the most duplicated attachments of the run-wide catalogue with
// the number of databases each occurs in. It reads the counting sink's records, so it is
// added after it; it is only added when one of the two files is asked for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "output/diagnostics.h"
#include "report/report_figures.h"
#include "run/run_settings.h"
#include "run/sink.h"
#include "sinks/counting_sink.h"

struct FiguresRequest {
  std::string htmlPath;           // empty: no page
  std::string jsonPath;           // empty: no document
  bool lookForDuplicates = true;  // false in a scan writing a data file (duplicates N/A)
};

class FiguresSink final : public Sink {
 public:
  // What could not be written is held in diagnostics, one line each.
  FiguresSink(const CountingSink& counts, const RunSettings& settings, FiguresRequest request,
              Diagnostics& diagnostics);

  void runStart(const RunStart& e) override;
  void header(const RunHeader& e) override { percent_ = e.percent; }
  void beginDatabase(const DatabaseFound&) override { ++databaseNumber_; }
  void attachment(const AttachmentFound& e) override;
  void endDatabase(uint16_t status) override;
  void sourceEnd(uint32_t recordErrors) override { recordErrors_ = recordErrors; }
  void endRun(const RunEnd& e) override;

  // Something could not be written (and was said).
  bool failed() const { return failed_; }
  // The figures as gathered (complete after a normal endRun).
  const ReportFigures& figures() const { return figures_; }

 private:
  // Databases each distinct attachment occurs in, by its catalogue hash: the last
  // database it was seen in and how many databases that makes.
  struct Spread {
    uint64_t hash;
    uint32_t lastDatabase;
    uint32_t databases;
  };
  Spread& spreadOf(uint64_t hash);
  void addDatabaseRow();
  // Memory ran out: the figures are given up (and not written), the run goes on.
  void dropFigures();
  uint32_t databasesOf(uint64_t hash) const;
  // The totals, the extrapolation, the buckets and the minimum sizes, from the figures
  // the text report prints.
  void fillFigures(const RunFigures& figures);
  void fillTopDuplicates();

  const CountingSink& counts_;
  const RunSettings& settings_;
  FiguresRequest request_;
  ReportFigures figures_;
  RunMode mode_ = RunMode::Directory;
  uint16_t percent_;
  uint32_t databaseNumber_ = 0;
  uint32_t recordErrors_ = 0;
  std::vector<Spread> spread_;  // open addressing; hash 0 marks a free slot
  size_t spreadCount_ = 0;
  void fail(const std::string& line);

  Diagnostics& diagnostics_;
  bool failed_ = false;
  bool outOfMemory_ = false;
};
