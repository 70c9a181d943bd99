// CatalogueLookups: the run-wide lookups over one catalogue (the run-wide record's), and
// the answer for each attachment as it is delivered: the one made ahead when there was
// one, else a lookup made now. Either way the catalogue decides what one catalogue
// seeing the attachments in order would.
#pragma once

#include "estimate/catalogue.h"
#include "estimate/run_wide_lookups.h"

class CatalogueLookups final : public RunWideLookups {
 public:
  explicit CatalogueLookups(AttachmentCatalogue& catalogue) : catalogue_(catalogue) {}

  // Whether anything will walk the catalogue (a listing, the figures); when not, a
  // catalogue split for lookups keeps no order of its entries. Default true.
  void setWalked(bool walked) { walked_ = walked; }

  bool split(uint32_t partitions) override;
  CatalogueResult lookUp(const AttachmentEntry& entry, uint64_t hash) override;
  void prefetch(uint64_t hash, bool entries) const override;

  // The run-wide answer for an attachment delivered in order: `ahead` is the lookup
  // made for it on another thread, if one was (a first occurrence is then confirmed,
  // so the walk knows the order); without it the entry is looked up now.
  CatalogueResult answer(const AttachmentEntry& entry, uint64_t hash,
                         const CatalogueResult* ahead);

 private:
  AttachmentCatalogue& catalogue_;
  bool walked_ = true;
};
