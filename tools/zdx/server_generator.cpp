// The synthetic server generator behind zdx gen.
#include "tools/zdx/server_generator.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "common/sha256.h"
#include "tools/zdx/attachment_planner.h"
#include "tools/zdx/gen_layout.h"
#include "tools/zdx/gen_names.h"
#include "tools/zdx/splitmix64.h"
#include "tools/zdxwriter.h"

namespace fs = std::filesystem;

namespace {

constexpr uint16_t kDocumentClass = 1;
constexpr uint16_t kDesignClass = 8;       // a design note: not a document
constexpr uint16_t kTextType = 1;          // type word of the generator's text items
constexpr uint32_t kRealDataBelow = 1024;  // smaller objects get real bytes, larger are sparse
// Type words of $FILE items that are not attachments.
const uint16_t kOtherFileTypes[] = {1, 2, 4, 0x100};

// The content digest of a planned attachment: SHA-256 over what makes it distinct in the
// plan (its pool name, variant and sizes), so a repeat has its original's digest whatever
// name it is given, and distinct originals never share one.
bool PlannedDigest(const PlannedAttachment& a, Sha256Digest* digest) {
  std::string identity = "zdx gen content";
  for (uint32_t v : {a.nameIndex, a.variant, a.fileSize, a.storedSize}) {
    for (int i = 0; i < 4; ++i) identity.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
  }
  return Sha256Of(identity, digest);
}

// Another pool name for a renamed repeat, picked from the repeat's number alone (no draw
// from the generator, so the rest of the server stays as without renaming).
std::string RenamedName(const PlannedAttachment& a, uint64_t repeatNumber) {
  uint32_t count = AttachmentNameCount();
  uint32_t shift = 1 + static_cast<uint32_t>(Mix64(repeatNumber) % (count - 1));
  return AttachmentVariantName((a.nameIndex + shift) % count, a.variant);
}

// Spreads a percentage evenly over a sequence: true for the k-th element when the running
// quota grows at it.
bool QuotaGrows(uint64_t k, uint32_t percent) {
  return (k + 1) * percent / 100 > k * percent / 100;
}

std::string TypedValue(uint16_t type, const std::string& bytes) {
  std::string value;
  value.push_back(static_cast<char>(type & 0xff));
  value.push_back(static_cast<char>(type >> 8));
  return value + bytes;
}

class DatabaseBuilder {
 public:
  DatabaseBuilder(ZdxWriter* writer, SplitMix64* rng, const std::string& filler)
      : writer_(writer), rng_(rng), filler_(filler) {}

  bool Note(uint16_t noteClass, uint32_t* noteId) {
    if (!writer_->AddNote(noteClass, noteId)) return false;
    std::string subject = Subject(static_cast<uint32_t>(rng_->Below(SubjectCount())));
    return writer_->AddRawItem(*noteId, "Subject", TypedValue(kTextType, subject));
  }

  bool Attachment(uint32_t noteId, const PlannedAttachment& a, const std::string& name) {
    const void* data = a.storedSize < kRealDataBelow ? filler_.data() : nullptr;
    uint32_t objectId = 0;
    Sha256Digest digest;
    if (!PlannedDigest(a, &digest)) {
      return Fail("computing a digest failed");
    }
    return writer_->AddObject(0, a.storedSize, data, &objectId) &&
           writer_->AddDigest(objectId, digest) &&
           writer_->AddAttachmentItem(noteId, name, objectId, a.fileSize, a.compression,
                                      a.modified);
  }

  const std::string& error() const { return error_.empty() ? writer_->error() : error_; }

  bool OtherFileItem(uint32_t noteId) {
    uint16_t type = kOtherFileTypes[rng_->Below(4)];
    return writer_->AddRawItem(noteId, "$FILE", TypedValue(type, "winmail.dat"));
  }

  // A design note carrying its own $FILE attachment (an icon, a help page): the estimator
  // does not select it, so it is not one of the server's counted attachments.
  bool DesignNote() {
    uint32_t noteId = 0;
    uint32_t objectId = 0;
    uint32_t size = static_cast<uint32_t>(rng_->Between(2048, 65536));
    return writer_->AddNote(kDesignClass, &noteId) &&
           writer_->AddRawItem(noteId, "$TITLE", TypedValue(kTextType, "Help")) &&
           writer_->AddObject(0, size, nullptr, &objectId) &&
           writer_->AddAttachmentItem(noteId, "help-icon.gif", objectId, size, 0, 1420070400);
  }

  // A document whose only $FILE item stops inside its descriptor.
  bool DamagedNote(uint32_t* noteId) {
    uint32_t objectId = 0;
    if (!Note(kDocumentClass, noteId) || !writer_->AddObject(0, 4096, nullptr, &objectId)) {
      return false;
    }
    std::string value =
        ZdxWriter::EncodeAttachmentValue("lost.pdf", 8, objectId, 8000, 2, 1420070400, 0);
    return writer_->AddRawItem(*noteId, "$FILE", value.substr(0, 2 + 12));
  }

 private:
  bool Fail(const char* why) {
    error_ = why;
    return false;
  }

  ZdxWriter* writer_;
  SplitMix64* rng_;
  const std::string& filler_;
  std::string error_;
};

// Splits the attachments over the databases by random weights 1-4, so database sizes vary.
std::vector<uint64_t> Quotas(uint64_t total, uint32_t databases, SplitMix64* rng) {
  std::vector<uint64_t> weights(databases);
  uint64_t sum = 0;
  for (uint64_t& w : weights) sum += (w = 1 + rng->Below(4));
  std::vector<uint64_t> quotas(databases);
  uint64_t given = 0;
  for (uint32_t i = 0; i < databases; ++i) given += (quotas[i] = total * weights[i] / sum);
  for (uint32_t i = 0; given < total; i = (i + 1) % databases, ++given) ++quotas[i];
  return quotas;
}

bool FillDatabase(DatabaseBuilder* b, SplitMix64* rng, AttachmentPlanner* planner,
                  const GenOptions& options, uint64_t quota, bool first, uint32_t* damagedNote,
                  GenSummary* summary) {
  uint32_t noteId = 0;
  // Every database opens with a document without attachments (a welcome note).
  if (!b->Note(kDocumentClass, &noteId)) return false;
  if ((first || rng->Below(3) == 0) && !b->DesignNote()) return false;
  planner->BeginDatabase();
  for (uint64_t remaining = quota; remaining > 0;) {
    if (rng->Below(40) == 0 && !b->Note(kDocumentClass, &noteId)) return false;
    uint64_t count = 1 + rng->Below(4);
    if (count > remaining) count = remaining;
    if (!b->Note(kDocumentClass, &noteId)) return false;
    for (uint64_t i = 0; i < count; ++i) {
      Repeat repeat;
      PlannedAttachment a = planner->Next(&repeat);
      std::string name = AttachmentVariantName(a.nameIndex, a.variant);
      if (repeat != Repeat::kNone) {
        uint64_t repeatNumber =
            planner->sameDatabaseRepeats() + planner->otherDatabaseRepeats();
        if (QuotaGrows(repeatNumber - 1, options.renamedPercent)) {
          name = RenamedName(a, repeatNumber);
          ++summary->renamedRepeats;
        }
      }
      if (!b->Attachment(noteId, a, name)) return false;
    }
    if (rng->Below(25) == 0 && !b->OtherFileItem(noteId)) return false;
    remaining -= count;
    summary->attachments += count;
  }
  // A document whose only $FILE item is not an attachment: selected, yet nothing to count.
  if (first || rng->Below(3) == 0) {
    if (!b->Note(kDocumentClass, &noteId) || !b->OtherFileItem(noteId)) return false;
  }
  if (damagedNote != nullptr && !b->DamagedNote(damagedNote)) return false;
  return true;
}

bool WriteBrokenFile(const fs::path& path, std::string* error) {
  static const char kText[] = "This file is named like a database but is not one.\n";
  FILE* file = std::fopen(path.c_str(), "wbx");
  bool ok =
      file != nullptr && std::fwrite(kText, 1, sizeof kText - 1, file) == sizeof kText - 1;
  if (file != nullptr && std::fclose(file) != 0) ok = false;
  if (!ok) *error = path.string() + ": cannot be written";
  return ok;
}

bool PrepareDirectory(const fs::path& dir, std::string* error) {
  std::error_code ec;
  if (fs::exists(dir, ec)) {
    if (!fs::is_directory(dir, ec)) {
      *error = dir.string() + ": exists and is not a directory";
      return false;
    }
    if (!fs::is_empty(dir, ec) || ec) {
      *error = dir.string() + ": directory is not empty";
      return false;
    }
    return true;
  }
  if (!fs::create_directories(dir, ec) || ec) {
    *error = dir.string() + ": cannot be created (" + ec.message() + ")";
    return false;
  }
  return true;
}

}  // namespace

bool GenerateServer(const std::string& dirText, const GenOptions& options, GenSummary* summary,
                    std::string* error) {
  *summary = GenSummary();
  fs::path dir(dirText);
  if (!PrepareDirectory(dir, error)) return false;

  SplitMix64 rng(options.seed);
  std::string filler(kRealDataBelow, '\0');
  for (char& c : filler) c = static_cast<char>(rng.Next());
  std::vector<std::string> paths = GeneratedDatabasePaths(options.databases);
  std::vector<uint64_t> quotas = Quotas(options.attachments, options.databases, &rng);
  AttachmentPlanner planner(options.attachments, options.duplicatePercent, &rng);

  for (uint32_t i = 0; i < options.databases; ++i) {
    fs::path path = dir / paths[i];
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (ec) {
      *error = path.parent_path().string() + ": cannot be created (" + ec.message() + ")";
      return false;
    }
    std::unique_ptr<ZdxWriter> writer = ZdxWriter::Create(path.string(), error);
    if (!writer) return false;
    DatabaseBuilder builder(writer.get(), &rng, filler);
    bool withFault = options.faults && i == 0;
    uint32_t* damaged = withFault ? &summary->damagedNoteId : nullptr;
    if (!FillDatabase(&builder, &rng, &planner, options, quotas[i], i == 0, damaged, summary)) {
      *error = path.string() + ": " + builder.error();
      return false;
    }
    if (!writer->Close()) {
      *error = path.string() + ": " + writer->error();
      return false;
    }
    if (withFault) summary->damagedDatabase = paths[i];
    ++summary->databases;
  }
  summary->sameDatabaseRepeats = planner.sameDatabaseRepeats();
  summary->otherDatabaseRepeats = planner.otherDatabaseRepeats();
  if (options.faults && !WriteBrokenFile(dir / "broken.zdx", error)) return false;
  return true;
}
