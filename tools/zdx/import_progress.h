// What zdx import shows while it runs: one progress line on standard error, redrawn in
// place a few times a second, only when standard error is a terminal (never in a pipe, a
// log or CI output); and each problem with a message, on a line of its own.
#pragma once

#include <cstdint>
#include <string>

#include "tools/import/mail_importer.h"

class ImportProgress : public ImportObserver {
 public:
  // show: draw the progress line (the caller checks that standard error is a terminal).
  explicit ImportProgress(bool show);
  ~ImportProgress() override;

  void Progress(const ImportCounts& counts) override;
  void Problem(const std::string& line) override;
  void Note(const std::string& line) override;
  // Removes the progress line (before the summary is printed).
  void Clear();

 private:
  static int64_t NowMs();
  void Draw(const ImportCounts& counts, int64_t now);

  bool show_;
  int64_t startMs_;
  int64_t lastDrawMs_ = 0;
  size_t drawnWidth_ = 0;  // characters of the line on the terminal, 0 when none
};
