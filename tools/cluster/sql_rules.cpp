// The identity, KB and bucket rules of the analyzer, written as ClickHouse expressions.
#include "tools/cluster/sql_rules.h"

#include "estimate/records.h"

IdentityExpressions IdentityOf(bool content) {
  // Name identity: the key, the sizes, the declared name length and the kept name; with
  // it the stored size is part of the identity, so any copy's is the first one's.
  static const char kName[] = "key, stored, file_size, name_length, name";
  static const char kNameHash[] = "sipHash64(key, stored, file_size, name_length, name)";
  if (!content) return IdentityExpressions{kName, kNameHash, "any(stored)"};
  // Content identity: the digest when the record carries one, the name identity
  // otherwise; copies may differ in stored size, so the first in run order counts.
  return IdentityExpressions{
      "digest, if(digest = '', key, 0), if(digest = '', stored, 0), "
      "if(digest = '', file_size, 0), if(digest = '', name_length, 0), "
      "if(digest = '', name, '')",
      std::string("if(digest = '', ") + kNameHash + ", sipHash64(digest))",
      "argMin(stored, (file_no, seq))"};
}

std::string KbExpression() { return "bitShiftRight({}, 10)"; }

std::string BucketExpression() {
  // The first row whose limit exceeds the size; the last row takes everything above.
  SizeBucketTable buckets;
  resetBuckets(buckets);
  loadBucketLimits(buckets);
  std::string out = "multiIf(";
  for (int row = 0; row < BUCKET_COUNT - 1; ++row) {
    out += "{} < " + std::to_string(buckets.rows[row].limit) + ", " + std::to_string(row + 1) +
           ", ";
  }
  return out + std::to_string(BUCKET_COUNT) + ")";
}
