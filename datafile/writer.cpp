// The record writers of the attachment data file and their failure flag.
#include "datafile/writer.h"

#include <cstdio>

#include "datafile/record_line.h"
#include "output/run_files.h"

namespace {

bool gWriteFailed = false;

void emit(RecordLine& line) {
  if (!line.writeTo(gRunFiles.dataFile)) gWriteFailed = true;
}

}  // namespace

void WriteHeaderRecord(const RunOptions& options) {
  if (gRunFiles.dataFile == nullptr) return;
  RecordLine line("HEADR");
  line.text(options.databasePath);  // an empty input path is written as " "
  line.number(options.minimumSize);
  line.number(options.percent);
  line.number(options.flags);
  emit(line);
}

void WriteDatabaseRecord(const char* path, uint32_t sizeKb, uint32_t analysed) {
  if (gRunFiles.dataFile == nullptr) return;
  RecordLine line("DBASE");
  line.text(path);
  line.number(sizeKb);
  line.number(analysed);
  emit(line);
}

void WriteAttachmentRecord(const AttachmentEntry& entry) {
  if (gRunFiles.dataFile == nullptr) return;
  RecordLine line("ATTMT");
  line.number(entry.key);
  line.text(entry.name);
  line.number(entry.nameLength);
  line.number(entry.fileSize);
  line.number(entry.storedSize);
  line.number(entry.compressionType);
  emit(line);
}

void WriteFooterRecord(uint32_t errorCount) {
  if (gRunFiles.dataFile == nullptr) return;
  RecordLine line("FOOTR");
  line.number(errorCount);
  emit(line);
  // Buffered records may not have reached the file yet; find out now, not at fclose.
  if (fflush(gRunFiles.dataFile) != 0) gWriteFailed = true;
}

bool dataFileWriteFailed() {
  return gWriteFailed || (gRunFiles.dataFile != nullptr && ferror(gRunFiles.dataFile));
}

void resetDataFileWriter() { gWriteFailed = false; }
