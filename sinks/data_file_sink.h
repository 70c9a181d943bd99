// DataFileSink: writes what a scan finds into the attachment data file (-c): the header,
// a DBASE record per database and an ATTMT record per store candidate, then the footer
// with the run's error count. In an analysis (-a with -c) it writes the footer only.
#pragma once

#include "datafile/match_rule.h"
#include "datafile/writer.h"
#include "estimate/records.h"
#include "run/sink.h"

class DataFileSink final : public Sink {
 public:
  // matchContent: the header says the run matched by content (FLAG_MATCH_CONTENT).
  DataFileSink(DataFileWriter& writer, const RunTotals& totals, bool writeRecords,
               bool matchContent)
      : writer_(writer),
        totals_(totals),
        writeRecords_(writeRecords),
        headerFlags_(matchContent ? FLAG_MATCH_CONTENT : 0) {}

  void header(const RunHeader& e) override {
    if (!writeRecords_) return;
    minimumSize_ = e.minimumSize;
    writer_.WriteHeaderRecord(e.input, e.minimumSize, e.percent,
                              static_cast<uint16_t>(e.flags | headerFlags_));
  }
  void beginDatabase(const DatabaseFound& e) override {
    if (writeRecords_) writer_.WriteDatabaseRecord(e.path, e.sizeKb, e.analysed);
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
  uint16_t headerFlags_;
  uint32_t minimumSize_ = 0;
};
