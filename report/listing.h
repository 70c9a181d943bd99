// The verbose attachment listing (-v): a heading per listed record and one line per
// catalogue entry, driven by catalogueWalk.
#pragma once

#include <cstdint>

#include "estimate/records.h"

// Name of the record listed last; empty at program start.
extern char lastListedName[NAME_CAPACITY];

// The CatalogueVisitor of every walk; prints only when mode & 1.
void listAttachment(const DatabaseEstimate& record, const AttachmentEntry& entry,
                    uint32_t mode);
void resetListing();
