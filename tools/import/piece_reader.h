// Reads one mailbox on several threads and hands its messages to a visitor on the calling
// thread, in mailbox order, exactly as one ReadMailbox would: the mailbox is cut into
// pieces (FindMboxCuts, FindMessageFileCuts), worker threads read the pieces
// (ReadMailboxRange) into memory, and the calling thread replays each piece's messages,
// notes and unreadable files once all before it were replayed.
//
// Contract: with threads <= 1, or a mailbox that cannot be cut, it is ReadMailbox itself.
// At most threads + 2 pieces are held read ahead (PieceSizes says how large they are), so
// memory is bounded by that many pieces' messages (with kept bodies, their encoded bytes).
// Returning false from the visitor stops the workers after the pieces they are reading.
#pragma once

#include <cstdint>

#include "mail/mailbox_reader.h"

struct PieceSizes {
  uint64_t mboxBytes = 16 << 20;  // mail per piece of an mbox
  uint64_t piecesPerThread = 16;  // a Maildir is cut into about this many per thread...
  uint64_t fewestFiles = 256;     // ...of at least this many files
};

MailboxReport ReadMailboxOnThreads(const Mailbox& mailbox, const PartReadOptions& options,
                                   unsigned threads, MessageVisitor* visitor,
                                   const PieceSizes& sizes = PieceSizes());
