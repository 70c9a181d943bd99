// WriteDataFileRows: the analyzer's reading of a data file, told as table rows.
#include "tools/cluster/data_file_rows.h"

#include <memory>
#include <string>
#include <string_view>

#include "datafile/piece_reader.h"
#include "datafile/record_fields.h"
#include "datafile/record_line.h"
#include "tools/cluster/tsv_text.h"

namespace {

// Local slots take the low 40 bits, so a file may hold 2^40 records and a run 2^24
// files before slot numbers of two files could meet.
constexpr int kSlotBits = 40;
constexpr size_t kDigestLength = 64;

std::string_view recordText(std::string_view field) {
  return field.substr(0, field.size() < RECORD_TEXT_MAX ? field.size() : RECORD_TEXT_MAX);
}

// The digest field without its line end, when it is 64 lowercase hex characters.
std::string_view digestOf(std::string_view field) {
  while (!field.empty() && (field.back() == '\n' || field.back() == '\r')) {
    field.remove_suffix(1);
  }
  if (field.size() != kDigestLength) return {};
  for (char c : field) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return {};
  }
  return field;
}

class RowWriter {
 public:
  RowWriter(uint32_t fileNumber, const RowOutputs& out, DataFileCounts& counts)
      : file_(fileNumber), out_(out), counts_(counts) {}

  void record(uint64_t seq, const char* text, size_t length) {
    seq_ = seq;
    FieldCursor fields(text, length);
    std::string_view type;
    if (!fields.next(&type)) {
      ++counts_.recordErrors;
    } else if (type == "ATTMT") {
      attachment(fields);
    } else if (type == "DBASE") {
      database(fields);
    } else if (type == "HEADR") {
      header(fields);
    } else if (type == "FOOTR") {
      std::string_view count;
      if (fields.next(&count)) {
        counts_.footerErrors += ParseRecordNumber(count);
      } else {
        ++counts_.recordErrors;
      }
    } else {
      ++counts_.recordErrors;
    }
  }

  // The end of the file, at position seq (after every record).
  void end(uint64_t seq) {
    seq_ = seq;
    if (databasePending_) endDatabase();
    // Otherwise the analyzer drops the unnamed record: no row, a new slot.
    databasePending_ = false;
  }

 private:
  uint64_t slot() const { return (uint64_t{file_} << kSlotBits) | localSlot_; }

  void attachment(FieldCursor& fields) {
    std::string_view key, name, nameLength, fileSize, storedSize, compression, digest;
    if (!fields.next(&key) || !fields.next(&name) || !fields.next(&nameLength) ||
        !fields.next(&fileSize) || !fields.next(&storedSize) || !fields.next(&compression)) {
      ++counts_.recordErrors;
      return;
    }
    if (fields.next(&digest)) digest = digestOf(digest);
    line_.clear();
    line_ += std::to_string(file_) + '\t' + std::to_string(seq_) + '\t' +
             std::to_string(slot()) + '\t' + std::to_string(ParseRecordNumber(key)) + '\t';
    AppendTsvText(line_, recordText(name));
    line_ += '\t' + std::to_string(ParseRecordNumber(nameLength)) + '\t' +
             std::to_string(ParseRecordNumber(fileSize)) + '\t' +
             std::to_string(ParseRecordNumber(storedSize)) + '\t' +
             std::to_string(static_cast<uint16_t>(ParseRecordNumber(compression))) + '\t';
    line_ += digest;
    line_ += '\n';
    emit(out_.attachments);
    ++counts_.attachments;
  }

  void database(FieldCursor& fields) {
    std::string_view path, size, analysed;
    const bool named = fields.next(&path);
    if (!(named && fields.next(&size) && fields.next(&analysed))) {
      // Counted as a database considered; the record before it ends, and what follows
      // counts into an unnamed record.
      ++counts_.brokenDatabases;
      ++counts_.recordErrors;
      if (databasePending_) endDatabase();
      return;
    }
    if (databasePending_) endDatabase();
    name_ = recordText(path);
    sizeKb_ = ParseRecordNumber(size);
    analysed_ = ParseRecordNumber(analysed);
    begun_ = true;
    databasePending_ = true;
  }

  void header(FieldCursor& fields) {
    std::string_view field;
    int count = 0;
    uint16_t percent = 0;
    while (count < 4 && fields.next(&field)) {
      ++count;
      if (count == 3) percent = static_cast<uint16_t>(ParseRecordNumber(field));
    }
    line_ = std::to_string(file_) + '\t' + std::to_string(seq_) + '\t' + std::to_string(count) +
            '\t' + std::to_string(percent) + '\n';
    emit(out_.headers);
  }

  // The analyzer's end of a database: a table row of the record as it stands, then a
  // fresh, unnamed record.
  void endDatabase() {
    line_ = std::to_string(file_) + '\t' + std::to_string(seq_) + "\t1\t" +
            std::to_string(slot()) + '\t';
    AppendTsvText(line_, name_);
    line_ += '\t' + std::to_string(sizeKb_) + '\t' + std::to_string(analysed_) + '\t' +
             (begun_ ? "1" : "0") + '\n';
    emit(out_.events);
    ++localSlot_;
    name_.clear();
    sizeKb_ = 0;
    analysed_ = 0;
    begun_ = false;
  }

  void emit(FILE* file) {
    if (fwrite(line_.data(), 1, line_.size(), file) != line_.size()) counts_.writeError = true;
  }

  uint32_t file_;
  const RowOutputs& out_;
  DataFileCounts& counts_;
  uint64_t seq_ = 0;
  uint64_t localSlot_ = 0;
  bool databasePending_ = false;
  std::string name_;
  uint32_t sizeKb_ = 0;
  uint32_t analysed_ = 0;  // as read: the analyzer keeps the number
  bool begun_ = false;
  std::string line_;
};

}  // namespace

DataFileCounts WriteDataFileRows(FILE* file, uint32_t fileNumber, const RowOutputs& out) {
  DataFileCounts counts;
  std::unique_ptr<char[]> block(new char[PIECE_BLOCK_SIZE]);
  PieceReader reader(file, block.get());
  RowWriter rows(fileNumber, out, counts);
  DataPiece piece;
  uint64_t seq = 0;
  while (reader.next(&piece)) rows.record(seq++, piece.text, piece.length);
  rows.end(seq);
  counts.readError = reader.readError();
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
