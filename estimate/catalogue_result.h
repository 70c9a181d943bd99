// CatalogueResult: what a catalogue lookup found, apart from the catalogue itself, so
// that events which carry a lookup's answer need not know how the catalogue is built.
#pragma once

#include <cstdint>

// A first occurrence that could not be stored (memory ran out) is reported as such, so
// the caller can say the figures are no longer exact.
enum class CatalogueResult : uint8_t { FirstSeen, Duplicate, NotStored };
