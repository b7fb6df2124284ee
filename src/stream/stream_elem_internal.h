// The element cursor's inner form, for the walker's own routines.
#pragma once
#include <cstdint>

#include "stream/stream_walker.h"

// ElemFirst that also tells whether it failed (as opposed to finding no child).
const uint8_t* ElemFirstChecked(const uint8_t* group, uint32_t& remaining, bool& failed);
