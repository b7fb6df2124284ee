// Hourly record statistics (the Print Stats by hour option): a label line at
// the first record of the process, then at the first record of each new hour
// of record time a count line with the per-type counts of the hour that ended.
#pragma once
#include <cstdint>

#include "base/context_slot.h"
#include "stream/record.h"

// Per-type counter slots the statistics read (slots 0 to 99).
constexpr int kStatSlots = 100;

// State of the statistics, kept by the session from call to call: set at the
// first record of the process.
struct RecStatsState {
  dxm_time prev = {};     // time of the previous record
  uint32_t hourEnd = 0;   // end of the current hour, seconds since 1970
};
// The statistics state of the session (bound by the session object; a standby
// instance when none is bound, see base/context_slot.h).
inline RecStatsState& SessionRecStats() { return ContextSlot<RecStatsState>::Get(); }

// Takes one completed record before it is counted: `recordCount` is the run's
// record counter (0: the first record of the process), `typeCount` the
// per-type counters, emptied after each count line. `readTime` is the time
// the record was read, used when the record has no time of its own.
void RecStats(const void* record, int32_t recordCount, int32_t (&typeCount)[kStatSlots],
              const dxm_time& readTime);

// The time of day "hh.mm.ss.ffffff" (hh.mm.ss for negative microseconds) of a
// time, in local time, into `buffer` of `size` bytes; empty for 0 seconds.
char* FmtTimeOfDay(char* buffer, size_t size, uint32_t seconds, int32_t microsec);
