// The analyzer's rules as ClickHouse expressions over the attachment rows
// (data_file_rows.h), so that the velkest-cluster script asks for them instead of
// holding rules of its own: the identity two attachments are the same by, the shard key
// that sends equal attachments to one shard, the stored size of a group's first
// occurrence in run order, a size in whole KB as the analyzer truncates it, and the size
// bucket of a number of bytes.
#pragma once

#include <string>

struct IdentityExpressions {
  std::string identity;  // the GROUP BY list
  std::string shardKey;  // a UInt64 of the identity
  std::string first;     // aggregate: the stored size of the group's first occurrence
  // A SELECT over the attachment table "{}" grouping it by identity once, for both the
  // run-wide and the per-database figures: per distinct attachment a row (0, first
  // stored size in bytes, its KB), and per database slot it occurs in a row (1, slot, KB
  // of its first stored size in that slot). Columns tag, key, kb.
  std::string groupRows;
};

// rule: "name" or "content".
IdentityExpressions IdentityOf(bool content);

// kb(x): bytes to whole KB. The argument is substituted for each "{}" in the text.
std::string KbExpression();
// bucket(x): the histogram row (1..11) of a number of bytes, by the configured limits.
std::string BucketExpression();
