// RowSink and WriteDataFileRows: the analyzer's reading of a data file, told as rows.
#include "tools/cluster/data_file_rows.h"

#include <charconv>

#include "datafile/analyzer.h"
#include "tools/cluster/tsv_text.h"

namespace {

// Local slots take the low 40 bits, so a file may hold 2^40 records and a run 2^24
// files before slot numbers of two files could meet.
constexpr int kSlotBits = 40;

void appendNumber(std::string& line, uint64_t value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  line.append(digits, end);
}

void appendField(std::string& line, uint64_t value) {
  appendNumber(line, value);
  line += '\t';
}

}  // namespace

uint64_t RowSink::slot() const { return (uint64_t{file_} << kSlotBits) | localSlot_; }

void RowSink::startRow() {
  line_.clear();
  appendField(line_, file_);
  appendField(line_, seq_++);
}

void RowSink::beginDatabase(const DatabaseFound& found) {
  name_ = found.path;
  sizeKb_ = found.sizeKb;
  analysed_ = found.analysed;
  begun_ = true;
}

void RowSink::attachment(const AttachmentFound& found) {
  static constexpr char kHex[] = "0123456789abcdef";
  const AttachmentEntry& e = found.entry;
  startRow();
  appendField(line_, slot());
  appendField(line_, e.key);
  AppendTsvText(line_, e.name);
  line_ += '\t';
  appendField(line_, e.nameLength);
  appendField(line_, e.fileSize);
  appendField(line_, e.storedSize);
  appendField(line_, e.compressionType);
  if (e.hasDigest) {
    for (uint8_t byte : e.digest) {
      line_ += kHex[byte >> 4];
      line_ += kHex[byte & 15];
    }
  }
  line_ += '\n';
  emit(out_.attachments);
  ++counts_.attachments;
}

// A table row of the record as it stands, then a fresh, unnamed record.
void RowSink::endDatabase(uint16_t /*status*/) {
  startRow();
  line_ += "1\t";
  appendField(line_, slot());
  AppendTsvText(line_, name_);
  line_ += '\t';
  appendField(line_, sizeKb_);
  appendField(line_, analysed_);
  line_ += begun_ ? "1\n" : "0\n";
  emit(out_.events);
  discardDatabase();
}

// The unnamed record is dropped without a row; what follows counts into a new slot.
void RowSink::discardDatabase() {
  ++localSlot_;
  name_.clear();
  sizeKb_ = 0;
  analysed_ = 0;
  begun_ = false;
}

void RowSink::headerRecord(const HeaderRecord& record) {
  startRow();
  appendField(line_, record.fields);
  appendNumber(line_, record.percent);
  line_ += '\n';
  emit(out_.headers);
}

void RowSink::emit(FILE* file) {
  if (fwrite(line_.data(), 1, line_.size(), file) != line_.size()) counts_.writeError = true;
}

DataFileCounts WriteDataFileRows(FILE* file, uint32_t fileNumber, const RowOutputs& out) {
  RowSink rows(fileNumber, out);
  // Digests are always read: the rule the report groups by decides whether they count.
  DataFileReader reader(rows, nullptr, /*matchContent=*/true);
  const bool readWhole = reader.AnalyzeDataFile(file);
  DataFileCounts counts = rows.counts();
  // Header errors depend on the whole run: the report counts them from the header rows.
  counts.recordErrors = reader.recordErrors() - reader.headerErrors();
  counts.readError = !readWhole;
  for (FILE* f : {out.attachments, out.events, out.headers}) {
    if (fflush(f) != 0 || ferror(f)) counts.writeError = true;
  }
  return counts;
}

bool WriteMissingFileRow(FILE* events, uint32_t fileNumber, const char* name) {
  std::string line = std::to_string(fileNumber) + "\t0\t2\t0\t";
  AppendTsvText(line, name);
  line += "\t0\t0\t0\n";
  return fputs(line.c_str(), events) >= 0;
}
