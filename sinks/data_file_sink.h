// DataFileSink: writes what a scan finds into the attachment data file (-c): the header,
// a DBASE record per database and an ATTMT record per store candidate, then the footer
// with the run's error count. In an analysis (-a with -c) it writes the footer only.
#pragma once

#include "datafile/writer.h"
#include "estimate/records.h"
#include "run/sink.h"

class DataFileSink final : public Sink {
 public:
  DataFileSink(DataFileWriter& writer, const RunTotals& totals, bool writeRecords)
      : writer_(writer), totals_(totals), writeRecords_(writeRecords) {}

  void header(const RunHeader& e) override {
    if (!writeRecords_) return;
    minimumSize_ = e.minimumSize;
    writer_.WriteHeaderRecord(e.input, e.minimumSize, e.percent, e.flags);
  }
  void beginDatabase(const DatabaseFound& e) override {
    if (writeRecords_) writer_.WriteDatabaseRecord(e.path, e.sizeKb, e.analysed ? 1 : 0);
  }
  void attachment(const AttachmentFound& e) override {
    if (writeRecords_ && e.entry.storedSize >= minimumSize_)
      writer_.WriteAttachmentRecord(e.entry);
  }
  void endRun(const RunEnd& e) override {
    if (e.normalEnd) writer_.WriteFooterRecord(reportedErrorCount(totals_));
  }

 private:
  DataFileWriter& writer_;
  const RunTotals& totals_;
  bool writeRecords_;
  uint32_t minimumSize_ = 0;
};
