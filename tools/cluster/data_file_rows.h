// Turns one attachment data file into the rows of the cluster's tables, reading it
// exactly as the analyzer does (pieces of at most 399 characters, fields between
// asterisks, lenient 32-bit numbers, texts cut to 255 bytes, malformed records counted
// as records with errors), so that the cluster's figures are the analyzer's.
//
// Rows are tab-separated lines (see tsv_text.h):
//   attachments: file seq slot key name name_length file_size stored compression digest
//   events:      file seq kind slot name size_kb analysed begun
//   headers:     file seq fields percent
// seq is the record's position in the file, so (file, seq) orders the whole run. A
// slot is the per-database record attachments count into: a new one starts whenever
// the analyzer would finish or drop its database record. An event of kind 1 is a
// table row (the database record as it was when it ended; begun is 1 when a complete
// database record opened it, which is what counts a database in the summary); kind 2
// names a listed file that could not be opened. Header records are kept as rows
// because which of them counts is decided over the whole run (the first complete one,
// in run order, ends the search; malformed ones before it are errors, later ones are
// ignored).
//
// An ATTMT record may carry an eighth field, the SHA-256 of the attachment's bytes as
// 64 lowercase hexadecimal characters; anything else there is no digest (the name
// identity then stands in).
#pragma once

#include <cstdint>
#include <cstdio>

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

// Reads file (opened in binary mode) to its end; fileNumber identifies it in the rows.
DataFileCounts WriteDataFileRows(FILE* file, uint32_t fileNumber, const RowOutputs& out);

// The event row of a listed file that could not be opened, named as the analyzer
// names it.
bool WriteMissingFileRow(FILE* events, uint32_t fileNumber, const char* name);
