// Turns one attachment data file into the rows of the cluster's tables. The file is read
// by the analyzer's own reader (DataFileReader); RowSink only writes down what the reader
// tells its sinks, so the cluster's figures are the analyzer's.
//
// Rows are tab-separated lines (see tsv_text.h):
//   attachments: file seq slot key name name_length file_size stored compression digest
//   events:      file seq kind slot name size_kb analysed begun
//   headers:     file seq fields percent
// seq counts the rows of the file in the order the reader told them, so (file, seq)
// orders the whole run. A slot is the per-database record attachments count into: a new
// one starts whenever the reader ends or drops a database. An event of kind 1 is a
// table row (the database record as it was when it ended; begun is 1 when a database
// record opened it, which is what counts a database in the summary); kind 2 names a
// listed file that could not be opened. Every header record is kept as a row, because
// which of them counts is decided over the whole run (RunHeaderRule, at report time).
//
// The digest column holds an ATTMT record's eighth field when it is a SHA-256 (64
// lowercase hexadecimal characters), empty otherwise: the rule the report groups by
// decides whether it is used.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "run/sink.h"

struct DataFileCounts {
  uint64_t attachments = 0;      // attachment rows written
  uint32_t recordErrors = 0;     // errors of every record but headers, modulo 2^32
  uint32_t footerErrors = 0;     // sum of the footers' error counts, modulo 2^32
  uint32_t brokenDatabases = 0;  // database records too damaged to name a database
  bool readError = false;        // the reading stopped before the end of the file
  bool writeError = false;       // a row could not be written
};

struct RowOutputs {
  FILE* attachments;
  FILE* events;
  FILE* headers;
};

// The sink that writes the rows of one file. Counts everything but the record errors,
// which the reader keeps.
class RowSink final : public Sink {
 public:
  RowSink(uint32_t fileNumber, const RowOutputs& out) : file_(fileNumber), out_(out) {}

  void beginDatabase(const DatabaseFound& found) override;
  void attachment(const AttachmentFound& found) override;
  void endDatabase(uint16_t status) override;
  void discardDatabase() override;
  void unreadableDatabaseRecord() override { ++counts_.brokenDatabases; }
  void footer(uint32_t errorCount) override { counts_.footerErrors += errorCount; }
  void headerRecord(const HeaderRecord& record) override;

  const DataFileCounts& counts() const { return counts_; }

 private:
  uint64_t slot() const;
  void startRow();
  void emit(FILE* file);

  uint32_t file_;
  RowOutputs out_;
  DataFileCounts counts_;
  uint64_t seq_ = 0;
  uint64_t localSlot_ = 0;
  std::string name_;
  uint32_t sizeKb_ = 0;
  uint32_t analysed_ = 0;  // as read: the analyzer keeps the number
  bool begun_ = false;
  std::string line_;
};

// Reads file (opened in binary mode) to its end; fileNumber identifies it in the rows.
DataFileCounts WriteDataFileRows(FILE* file, uint32_t fileNumber, const RowOutputs& out);

// The event row of a listed file that could not be opened, named as the analyzer
// names it.
bool WriteMissingFileRow(FILE* events, uint32_t fileNumber, const char* name);
