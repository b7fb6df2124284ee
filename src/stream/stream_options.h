// What the stream reader takes from the run options: built by the run control
// once per run.
#pragma once
#include "base/context_slot.h"

// Settings of ReadStream.
struct StreamOptions {
  bool healthSource = false;  // the run reads a health snapshot (health record types)
  bool dumpInput = false;     // dump each stream read in hexadecimal (DUMP)
};

// The options of the call in progress (a standby instance outside a call, see
// base/context_slot.h).
inline StreamOptions& CurrentStreamOptions() { return ContextSlot<StreamOptions>::Get(); }
