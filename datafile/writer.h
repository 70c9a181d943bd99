// The attachment data file (-c): HEADR, DBASE, ATTMT and FOOTR records, one per line,
// (an ATTMT record of a run matching by content carries the attachment's SHA-256 as an
// eighth field, 64 lower-case hexadecimal characters),
// fields separated by '*', numbers as "%d" of their 32-bit values (so 2^31 and more
// appear negative and read back as the same bits); 16-bit values are widened unsigned.
//
// Text fields (the HEADR input, database paths, attachment names) are written so that
// every record reads back as written:
//  - '*', CR and LF would shift the fields or split the record: each such byte is
//    written as '_'. Ordinary names are written unchanged.
//  - An empty text would vanish as a field: it is written as a single blank " ".
//  - At most the first 255 bytes are written, so every record stays well inside the
//    reader's 399-character line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "estimate/attachment_entry.h"

// "VELKEST_<date and time>.csv" with the characters ",*\\/:; ?<>|" replaced by '_'.
// out is always terminated (cut to size-1). The caller makes the full path of it.
void MakeDataFileName(char* out, size_t size);

// Writes the records of one data file. The file is not owned.
class DataFileWriter {
 public:
  explicit DataFileWriter(FILE* file) : file_(file) {}

  void WriteHeaderRecord(const char* input, uint32_t minimumSize, uint16_t percent,
                         uint16_t flags);
  void WriteDatabaseRecord(const char* path, uint32_t sizeKb, uint32_t analysed);
  void WriteAttachmentRecord(const AttachmentEntry& entry);
  // The last record of a run; also flushes the file so that a failure of the buffered
  // writes shows in failed() before the file is closed.
  void WriteFooterRecord(uint32_t errorCount);

  // True once any record could not be written completely (short write, stream error or
  // failed flush); the run then reports it and fails.
  bool failed() const { return failed_ || ferror(file_) != 0; }

 private:
  FILE* file_;
  bool failed_ = false;
};
