// The identity, KB and bucket rules of the analyzer, written as ClickHouse expressions.
#include "tools/cluster/sql_rules.h"

#include "estimate/records.h"

namespace {

std::string kbOf(const std::string& bytes) {
  return "toUInt64(bitShiftRight(" + bytes + ", 10))";
}

// The rows of groupRows from a grouping that gives first_stored and the per-slot array.
std::string groupRowsOf(const std::string& select, const std::string& perSlot,
                        const std::string& identity) {
  return "SELECT k.1 AS tag, k.2 AS key, k.3 AS kb FROM (SELECT " + select +
         ", arrayConcat([(toUInt8(0), toUInt64(first_stored), " + kbOf("first_stored") +
         ")], " + perSlot + ") AS ks FROM {} GROUP BY " + identity + ") ARRAY JOIN ks AS k";
}

}  // namespace

IdentityExpressions IdentityOf(bool content) {
  // Name identity: the key, the sizes, the declared name length and the kept name; with
  // it the stored size is part of the identity, so any copy's is the first one's, in
  // every slot too.
  static const char kName[] = "key, stored, file_size, name_length, name";
  static const char kNameHash[] = "sipHash64(key, stored, file_size, name_length, name)";
  if (!content) {
    return IdentityExpressions{
        kName, kNameHash, "any(stored)",
        groupRowsOf("any(stored) AS first_stored",
                    "arrayMap(s -> (toUInt8(1), s, " + kbOf("first_stored") +
                        "), groupUniqArray(slot))",
                    kName)};
  }
  // Content identity: the digest when the record carries one, the name identity
  // otherwise; copies may differ in stored size, so the first in run order counts, and
  // in each slot the first there: the occurrences in run order, the first of each slot.
  static const char kContent[] =
      "digest, if(digest = '', key, 0), if(digest = '', stored, 0), "
      "if(digest = '', file_size, 0), if(digest = '', name_length, 0), "
      "if(digest = '', name, '')";
  return IdentityExpressions{
      kContent, std::string("if(digest = '', ") + kNameHash + ", sipHash64(digest))",
      "argMin(stored, (file_no, seq))",
      groupRowsOf("argMin(stored, (file_no, seq)) AS first_stored, "
                  "arraySort(x -> (x.2, x.3), groupArray((slot, file_no, seq, stored))) AS occ",
                  "arrayMap(x -> (toUInt8(1), x.1, " + kbOf("x.4") +
                      "), arrayFilter((x, u) -> u = 1, occ, arrayEnumerateUniq(arrayMap(x -> "
                      "x.1, occ))))",
                  kContent)};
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
