// CatalogueLookups: the run-wide lookups over one catalogue.
#include "estimate/catalogue_lookups.h"

// Passes walked_ as keepOrder, so a catalogue that nothing will walk is split without keeping the
// order of first occurrences.
bool CatalogueLookups::split(uint32_t partitions) {
  return catalogueSplit(catalogue_, partitions, walked_);
}

CatalogueResult CatalogueLookups::lookUp(const AttachmentEntry& entry, uint64_t hash) {
  return catalogueInsertInPartition(catalogue_, entry, hash);
}

void CatalogueLookups::prefetch(uint64_t hash, bool entries) const {
  cataloguePrefetch(catalogue_, hash, entries);
}

CatalogueResult CatalogueLookups::answer(const AttachmentEntry& entry, uint64_t hash,
                                         const CatalogueResult* ahead) {
  if (ahead == nullptr) return catalogueInsert(catalogue_, entry, hash);
  // The lookup made ahead already stored a new entry in its partition, so it is not inserted
  // again; only a first occurrence is confirmed, in delivery order, for the walk.
  if (*ahead == CatalogueResult::FirstSeen) catalogueConfirmFirstSeen(catalogue_, hash);
  return *ahead;
}
