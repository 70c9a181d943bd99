// Writes a deterministic synthetic server: many ZDX databases in nested folders with
// documents, attachments (mostly sparse objects, so gigabytes cost nothing on disk),
// repeats, and the odd items a real server holds. Optionally adds faults: a damaged note
// and a file named like a database that is not one. Every counted attachment's object gets
// a content digest that follows the plan: repeats share their original's digest, distinct
// originals have distinct ones.
#pragma once

#include <cstdint>
#include <string>

struct GenOptions {
  uint32_t databases = 10;
  uint64_t attachments = 1000;
  uint32_t duplicatePercent = 20;
  uint32_t renamedPercent = 0;  // share of the repeats that carry another file name
  uint64_t seed = 1;
  bool faults = false;
};

struct GenSummary {
  uint32_t databases = 0;
  uint64_t attachments = 0;  // attachments of documents, as the estimator counts them
  uint64_t sameDatabaseRepeats = 0;
  uint64_t otherDatabaseRepeats = 0;
  uint64_t renamedRepeats = 0;  // repeats with the content of an earlier one, another name
  std::string damagedDatabase;  // with faults: the database holding the damaged note
  uint32_t damagedNoteId = 0;
};

// dir must not exist or be empty. Returns false with a message on the first failure.
bool GenerateServer(const std::string& dir, const GenOptions& options, GenSummary* summary,
                    std::string* error);
