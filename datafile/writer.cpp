// The record writers of the attachment data file and their failure flag.
#include "datafile/writer.h"

#include "datafile/record_line.h"

namespace {

bool emit(RecordLine& line, FILE* file) { return line.writeTo(file); }

}  // namespace

void DataFileWriter::WriteHeaderRecord(const char* input, uint32_t minimumSize,
                                       uint16_t percent, uint16_t flags) {
  RecordLine line("HEADR");
  line.text(input);  // an empty input path is written as " "
  line.number(minimumSize);
  line.number(percent);
  line.number(flags);
  if (!emit(line, file_)) failed_ = true;
}

void DataFileWriter::WriteDatabaseRecord(const char* path, uint32_t sizeKb, uint32_t analysed) {
  RecordLine line("DBASE");
  line.text(path);
  line.number(sizeKb);
  line.number(analysed);
  if (!emit(line, file_)) failed_ = true;
}

void DataFileWriter::WriteAttachmentRecord(const AttachmentEntry& entry) {
  RecordLine line("ATTMT");
  line.number(entry.key);
  line.text(entry.name);
  line.number(entry.nameLength);
  line.number(entry.fileSize);
  line.number(entry.storedSize);
  line.number(entry.compressionType);
  if (entry.hasDigest) {
    // Matching by content: the digest travels as an eighth field (readers that do not
    // know it read the first seven).
    static constexpr char kHex[] = "0123456789abcdef";
    char hex[2 * DIGEST_BYTES + 1];
    for (uint32_t i = 0; i < DIGEST_BYTES; ++i) {
      hex[2 * i] = kHex[entry.digest[i] >> 4];
      hex[2 * i + 1] = kHex[entry.digest[i] & 15];
    }
    hex[2 * DIGEST_BYTES] = '\0';
    line.text(hex);
  }
  if (!emit(line, file_)) failed_ = true;
}

void DataFileWriter::WriteFooterRecord(uint32_t errorCount) {
  RecordLine line("FOOTR");
  line.number(errorCount);
  if (!emit(line, file_)) failed_ = true;
  // Buffered records may not have reached the file yet; find out now, not at fclose.
  if (fflush(file_) != 0) failed_ = true;
}
