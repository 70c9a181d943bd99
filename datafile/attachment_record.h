// The parsing of one data file record as far as the readers need it ahead of its turn:
// what kind of record a piece is and, for an attachment record, its entry. Shared by
// the one-thread reader and the read-ahead threads, so both read every record alike.
#pragma once

#include <cstddef>
#include <string_view>

#include "estimate/attachment_entry.h"

enum class PieceKind : unsigned char {
  Attachment,        // a well-formed ATTMT record: the entry is filled
  BrokenAttachment,  // an ATTMT record with a field missing: a record with errors
  Other,             // anything else, read in its turn (DBASE, HEADR, FOOTR, damage)
};

// Classifies the piece and parses an attachment record into *entry. With
// matchContent, an eighth field holding a digest makes the entry match by content.
// *name, when given, is set to the name field as it stands in the piece (before its
// first 255 bytes are kept in the entry).
PieceKind ParsePiece(const char* text, size_t length, bool matchContent, AttachmentEntry* entry,
                     std::string_view* name = nullptr);
