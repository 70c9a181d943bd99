// DatabaseFindings: the findings of one database's search, held until it completed.
#include "scan/database_findings.h"

#include <cstring>
#include <new>

#include "estimate/entry_codec.h"
#include "estimate/look_ahead.h"

// The Finding is pushed before the bytes grow, with `at` taken as the old size, so the packed
// entry lands at its recorded offset. If the resize throws, that Finding stays without its bytes,
// but lost_ marks the whole set unusable; searchDatabase then reports no memory and clears it.
void DatabaseFindings::attachment(const AttachmentFound& e) {
  if (lost_) return;
  try {
    const uint32_t nameBytes = entryNameBytes(e.entry);
    const size_t at = bytes_.size();
    findings_.push_back(Finding{Kind::Attachment, 0, e.hash, at});
    bytes_.resize(at + packedEntryBytes(nameBytes, e.entry.hasDigest));
    packEntry(e.entry, nameBytes, bytes_.data() + at);
  } catch (const std::bad_alloc&) {
    lost_ = true;
  }
}

// The name is stored NUL-terminated in bytes_, cut at NAME_CAPACITY - 1 bytes. The path is not
// kept, since tell is given it again.
void DatabaseFindings::attachmentFailed(const char* name, const char*, uint16_t status) {
  if (lost_) return;
  try {
    findings_.push_back(Finding{Kind::Failed, status, 0, bytes_.size()});
    bytes_.append(name, strnlen(name, NAME_CAPACITY - 1));
    bytes_.push_back('\0');
  } catch (const std::bad_alloc&) {
    lost_ = true;
  }
}

void DatabaseFindings::noteDamaged() {
  if (lost_) return;
  try {
    // Damaged needs no bytes, so its `at` of 0 is never read.
    findings_.push_back(Finding{Kind::Damaged, 0, 0, 0});
  } catch (const std::bad_alloc&) {
    lost_ = true;
  }
}

void DatabaseFindings::tell(Sink& to, const char* path, const RunWideLookups* lookups) {
  // The run-wide catalogue of a large server is bound by cache misses: its places for
  // the attachments some findings ahead are asked for meanwhile.
  const size_t count = findings_.size();
  // Only attachments report a hash to LookAhead; the other kinds return false and are not hinted.
  auto hashAt = [&](size_t i, uint64_t* hash) {
    *hash = findings_[i].hash;
    return findings_[i].kind == Kind::Attachment;
  };
  const LookAhead hints(lookups);
  hints.start(count, hashAt);
  AttachmentEntry entry{};
  for (size_t i = 0; i < findings_.size(); ++i) {
    const Finding& f = findings_[i];
    hints.before(i, count, hashAt);
    switch (f.kind) {
      case Kind::Attachment: {
        // One entry is reused for every attachment, refilled from its packed bytes.
        unpackEntry(bytes_.data() + f.at, &entry);
        to.attachment(AttachmentFound{entry, f.hash});
        break;
      }
      case Kind::Failed:
        to.attachmentFailed(bytes_.data() + f.at, path, f.status);
        break;
      case Kind::Damaged:
        to.noteDamaged();
        break;
    }
  }
  // clear also resets lost_, so the object is ready for the next database.
  clear();
}

void DatabaseFindings::trim() {
  constexpr size_t kKeptBytes = size_t{1} << 20;
  // clear keeps capacity, so storage over 1 MiB is released by swapping with an empty container.
  if (bytes_.capacity() > kKeptBytes) std::string().swap(bytes_);
  if (findings_.capacity() * sizeof(Finding) > kKeptBytes)
    std::vector<Finding>().swap(findings_);
}

void DatabaseFindings::clear() {
  findings_.clear();
  bytes_.clear();
  lost_ = false;
}
