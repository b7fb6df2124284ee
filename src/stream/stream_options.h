// What the stream reader takes from the run options: built by the run control
// once per run.
#pragma once
#include "base/context_slot.h"

// Settings of ReadStream.
struct StreamOptions {
  bool healthSource = false;  // the run reads a health snapshot (health record types)
  bool dumpInput = false;     // dump each stream read in hexadecimal (DUMP)
  // A record of a collected stream is converted and the next one found in one
  // walk of its elements where that gives the same output (off: two walks,
  // which the tests compare it with).
  bool oneWalk = true;
};

// The options of the call in progress (a standby instance outside a call, see
// base/context_slot.h).
inline StreamOptions& CurrentStreamOptions() { return ContextSlot<StreamOptions>::Get(); }
