// Writes the merge benchmark's attachment data file to standard output, the same bytes
// for the same arguments: one HEADR, DATABASES databases (DBASE records) holding RECORDS
// ATTMT records in all, and a FOOTR.
//
// Attachment i is derived from i alone (name, sizes, compression), so a repeat only
// names an earlier index. REPEAT percent of the records repeat an earlier attachment:
// half of them one that this database already holds, half one first seen in an earlier
// database. Names are 5 to 60 bytes and unique per index. Stored sizes fall into every
// size bucket of the histogram, log-uniform within a bucket, weighted so that the
// kilobyte sums stay below 2^32 at ten million records.
//
// Standard error gets one line: the number of distinct attachments and the sum of their
// name lengths (what the catalogue's memory is measured against).
//
// Usage: gen_datafile RECORDS DATABASES REPEAT SEED
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cstring>

namespace {

uint64_t Mix(uint64_t x) {
  x += 0x9e3779b97f4a7c15ull;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

struct Rng {
  uint64_t state;
  uint64_t Next() { return Mix(state++); }
  uint64_t Below(uint64_t n) { return Next() % n; }
  double Unit() { return static_cast<double>(Next() >> 11) / 9007199254740992.0; }
};

// Size buckets in bytes [low, high) and their weights in parts per 100,000.
struct Bucket {
  double low, high;
  uint32_t weight;
};
const Bucket kBuckets[] = {
    {100, 4096, 29400},           {4096, 8192, 15000},
    {8192, 16384, 15000},         {16384, 32768, 12000},
    {32768, 65536, 10000},        {65536, 1048576, 15000},
    {1048576, 5242880, 3000},     {5242880, 20971520, 500},
    {20971520, 104857600, 89},    {104857600, 1073741824, 10},
    {1073741824, 1900000000, 1},
};

struct Attachment {
  char name[64];
  uint32_t nameLength;
  uint32_t fileSize;
  uint32_t storedSize;
  uint32_t compression;
};

const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789_-";
const char* const kExtensions[] = {".pdf", ".doc", ".xls", ".txt", ".zip", ".jpg", ".ppt"};

void Describe(uint64_t index, uint64_t seed, Attachment* a) {
  Rng rng{Mix(index ^ (seed << 40))};
  // Five base-36 digits of the index first: names of different indexes always differ.
  uint32_t length = 5 + static_cast<uint32_t>(rng.Below(56));
  uint64_t n = index;
  for (int i = 4; i >= 0; --i) {
    a->name[i] = kAlphabet[n % 36];
    n /= 36;
  }
  for (uint32_t i = 5; i < length; ++i) a->name[i] = kAlphabet[rng.Below(sizeof kAlphabet - 1)];
  if (length >= 10) std::memcpy(a->name + length - 4, kExtensions[rng.Below(7)], 4);
  a->name[length] = '\0';
  a->nameLength = length;

  uint32_t pick = static_cast<uint32_t>(rng.Below(100000));
  const Bucket* b = kBuckets;
  while (pick >= b->weight) pick -= (b++)->weight;
  double stored = b->low * std::exp(rng.Unit() * std::log(b->high / b->low));
  a->storedSize = static_cast<uint32_t>(stored);
  a->compression = static_cast<uint32_t>(rng.Below(4));
  double ratio = a->compression == 0 ? 1.0 : 1.0 + rng.Unit();
  double file = stored * ratio;
  a->fileSize = file > 2000000000.0 ? 2000000000u : static_cast<uint32_t>(file);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: gen_datafile RECORDS DATABASES REPEAT SEED\n");
    return 2;
  }
  const uint64_t records = std::strtoull(argv[1], nullptr, 10);
  const uint64_t databases = std::strtoull(argv[2], nullptr, 10);
  const uint64_t repeat = std::strtoull(argv[3], nullptr, 10);
  const uint64_t seed = std::strtoull(argv[4], nullptr, 10);
  if (databases == 0 || repeat > 100) return 2;
  static char buffer[1 << 20];
  std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);

  Rng rng{Mix(seed)};
  std::printf("HEADR*bench*0*0*0\n");
  uint64_t next = 0;  // index of the next new attachment
  uint64_t written = 0;
  uint64_t distinctNameBytes = 0;
  Attachment a;
  for (uint64_t d = 0; d < databases; ++d) {
    // Records per database vary around the mean (0.5x to 1.5x); the last takes the rest.
    uint64_t mean = records / databases;
    uint64_t count = d + 1 == databases ? records - written
                                        : mean / 2 + rng.Below(mean + 1);
    if (written + count > records) count = records - written;
    const uint64_t firstHere = next;
    std::printf("DBASE*mail/user%06" PRIu64 ".zdx*%" PRIu64 "*1\n", d,
                102400 + rng.Below(4000000));
    for (uint64_t r = 0; r < count; ++r) {
      uint64_t index = next;
      if (rng.Below(100) < repeat) {
        bool sameDatabase = rng.Below(2) == 0;
        if (sameDatabase && next > firstHere) {
          index = firstHere + rng.Below(next - firstHere);
        } else if (!sameDatabase && firstHere > 0) {
          index = rng.Below(firstHere);
        }
      }
      Describe(index, seed, &a);
      if (index == next) {
        ++next;
        distinctNameBytes += a.nameLength;
      }
      std::printf("ATTMT*%d*%s*%u*%d*%d*%u\n",
                  static_cast<int32_t>(a.nameLength + a.fileSize), a.name, a.nameLength,
                  static_cast<int32_t>(a.fileSize), static_cast<int32_t>(a.storedSize),
                  a.compression);
    }
    written += count;
  }
  std::printf("FOOTR*0\n");
  std::fprintf(stderr, "%" PRIu64 " %" PRIu64 "\n", next, distinctNameBytes);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
