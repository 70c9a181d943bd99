// The stream one message is parsed from: a window of an open mail file. A line longer than
// any mail may carry (1 MB; mail lines are at most 998 bytes) is cut to its first 64 KB
// on the way, because the MIME parser keeps a header line whole in memory, several times
// over: a hostile line of gigabytes must not take the reader down. The message is then
// read as far as it can be, and the cut is reported.
//
// Contract: file must be a GMime file stream (its descriptor is read with pread, so its
// position is not disturbed). The returned stream holds its own references.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

typedef struct _GMimeStream GMimeStream;

// A stream of the bytes [start, end) of file, overlong lines cut. Appends a problem per cut
// (or a read error) to problems. Never returns null.
GMimeStream* OpenMessageStream(GMimeStream* file, uint64_t start, uint64_t end,
                               std::vector<std::string>* problems);
