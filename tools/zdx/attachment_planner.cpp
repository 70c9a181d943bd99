// Attachment sizes, compression codes and repeats for generated servers.
#include "tools/zdx/attachment_planner.h"

#include "tools/zdx/gen_names.h"

namespace {

struct SizeClass {
  uint64_t low;     // smallest stored size, bytes
  uint64_t high;    // exclusive upper bound
  uint32_t weight;  // share in 1/100000
};

constexpr uint64_t KB = 1024;
constexpr uint64_t MB = 1024 * KB;
constexpr uint64_t GB = 1024 * MB;

// One class per column of the estimator's size histogram, with the 0-4 KB column split at
// 1 KB (attachments under 1 KB add nothing to kilobyte sums). Mostly small and mid-sized
// files; the large ones are rare, so that even a million attachments stay within what
// 32-bit kilobyte totals can hold.
const SizeClass kSizeClasses[] = {
    {16, KB, 9000},           {KB, 4 * KB, 13000},       {4 * KB, 8 * KB, 10000},
    {8 * KB, 16 * KB, 12000}, {16 * KB, 32 * KB, 14000}, {32 * KB, 64 * KB, 12000},
    {64 * KB, MB, 21000},     {MB, 5 * MB, 6500},        {5 * MB, 20 * MB, 2000},
    {20 * MB, 100 * MB, 400}, {100 * MB, GB, 95},        {GB, 4 * GB - 1, 5},
};
constexpr uint32_t kSizeClassCount = sizeof kSizeClasses / sizeof kSizeClasses[0];

// Compression codes 0-3 in percent: LZ1 is what most servers use.
const uint32_t kCompressionPercent[] = {15, 10, 65, 10};

constexpr int64_t kFirstModified = 1420070400;           // 2015-01-01
constexpr uint64_t kModifiedSpan = 11ull * 365 * 86400;  // eleven years
constexpr int kDrawsBeforeVariant = 3;

uint64_t Identity(const PlannedAttachment& a) {
  uint64_t name = (static_cast<uint64_t>(a.nameIndex) << 32) | a.variant;
  uint64_t sizes = (static_cast<uint64_t>(a.fileSize) << 32) | a.storedSize;
  return Mix64(Mix64(name) ^ sizes);
}

}  // namespace

AttachmentPlanner::AttachmentPlanner(uint64_t total, uint32_t repeatPercent, SplitMix64* rng)
    : rng_(rng), repeatPercent_(repeatPercent > 100 ? 100 : repeatPercent) {
  uint64_t repeats = total / 100 * repeatPercent_ + total % 100 * repeatPercent_ / 100;
  originals_.reserve(total - repeats + 1);
}

void AttachmentPlanner::BeginDatabase() { databaseStart_ = originals_.size(); }

uint32_t AttachmentPlanner::PickSizeClass() {
  // The first originals visit every class once, so that even a small server fills the
  // whole histogram; after that the weights decide.
  if (originals_.size() < kSizeClassCount) return static_cast<uint32_t>(originals_.size());
  uint64_t draw = rng_->Below(100000);
  for (uint32_t i = 0; i < kSizeClassCount; ++i) {
    if (draw < kSizeClasses[i].weight) return i;
    draw -= kSizeClasses[i].weight;
  }
  return kSizeClassCount - 1;
}

uint32_t AttachmentPlanner::PickStoredSize(uint32_t sizeClass) {
  // Roughly log-uniform: pick one of the class's octaves, then a size inside it. Integer
  // arithmetic only, so the sizes are the same everywhere.
  const SizeClass& c = kSizeClasses[sizeClass];
  uint32_t octaves = 0;
  for (uint64_t start = c.low; start < c.high; start *= 2) ++octaves;
  uint64_t start = c.low << rng_->Below(octaves);
  uint64_t end = start * 2 < c.high ? start * 2 : c.high;
  return static_cast<uint32_t>(rng_->Between(start, end));
}

PlannedAttachment AttachmentPlanner::MakeOriginal() {
  uint32_t sizeClass = PickSizeClass();
  for (int attempt = 0;; ++attempt) {
    PlannedAttachment a;
    a.storedSize = PickStoredSize(sizeClass);
    uint64_t draw = rng_->Below(100);
    for (uint16_t code = 0; code < 4; ++code) {
      if (draw < kCompressionPercent[code]) {
        a.compression = code;
        break;
      }
      draw -= kCompressionPercent[code];
    }
    uint64_t fileSize = a.storedSize;
    if (a.compression != 0) fileSize += fileSize * rng_->Below(201) / 100;  // ratio 1-3
    a.fileSize = fileSize > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(fileSize);
    a.nameIndex = static_cast<uint32_t>(rng_->Below(AttachmentNameCount()));
    a.modified = kFirstModified + static_cast<int64_t>(rng_->Below(kModifiedSpan));
    // Small classes run out of distinct (name, size) pairs on large servers; a numbered
    // name then keeps the file distinct, as users' own "report (2).pdf" does.
    if (attempt >= kDrawsBeforeVariant) a.variant = ++nextVariant_;
    if (used_.Insert(Identity(a))) return a;
  }
}

PlannedAttachment AttachmentPlanner::Next(Repeat* repeat) {
  uint64_t k = index_++;
  // Repeats are spread evenly: the k-th attachment repeats when the running quota of
  // repeats grows at it, which gives exactly total * percent / 100 of them overall.
  bool wantRepeat = (k + 1) * repeatPercent_ / 100 > k * repeatPercent_ / 100;
  bool sameAvailable = originals_.size() > databaseStart_;
  bool otherAvailable = databaseStart_ > 0;
  *repeat = Repeat::kNone;
  if (wantRepeat && (sameAvailable || otherAvailable)) {
    bool same = (rng_->Next() & 1) != 0;
    if (same && !sameAvailable) same = false;
    if (!same && !otherAvailable) same = true;
    size_t pick = same ? databaseStart_ + rng_->Below(originals_.size() - databaseStart_)
                       : rng_->Below(databaseStart_);
    *repeat = same ? Repeat::kSameDatabase : Repeat::kOtherDatabase;
    ++(same ? sameDatabaseRepeats_ : otherDatabaseRepeats_);
    return originals_[pick];
  }
  PlannedAttachment original = MakeOriginal();
  originals_.push_back(original);
  return original;
}
