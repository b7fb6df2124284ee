// Time texts of the output: time stamps, snapshot dates and intervals, and
// 64-bit file times, all in the machine's local time zone.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/context_slot.h"

// Size of a buffer that holds any time text with its NUL.
constexpr size_t kTimeTextSize = 40;

// What the time texts keep to be fast, for the life of the process (a part
// of the session). The local offset from UTC is constant over most of time;
// converting through the C library for every column costs more than the rest
// of a line. The cache keeps, per 15-minute block, the offset that holds over
// the whole block (the same at its first and last second: no offset change
// inside), and converts within a cached block by calendar arithmetic. It is
// dropped when the time zone settings change (tzset with another TZ).
struct TimeTextCache {
  static constexpr int kBlocks = 16;
  struct ZoneBlock {
    int64_t block = -1;  // seconds / 900
    long offset = 0;     // local minus UTC in seconds over the whole block
  };
  // The date and time text of the last second FmtTimestamp formatted.
  // A later second of the same 15-minute block, when the block has one offset
  // and the day does not change, only rewrites the time of day.
  struct LastSecond {
    uint32_t seconds = 0;
    size_t length = 0;  // 0: none yet
    char text[kTimeTextSize] = {};
    int32_t timeOfDay = -1;  // local seconds since midnight (-1: block not uniform)
    long offset = 0;         // local minus UTC in seconds at that second
  };
  ZoneBlock blocks[kBlocks];
  long zone = 0;                // `timezone` when the blocks were filled
  char names[2][16] = {};       // `tzname` when the blocks were filled
  const char* namesAt[2] = {};  // where those names were last found equal
  LastSecond last;
};

// The time text cache of the session (bound by the session object; a standby
// instance when none is bound, see base/context_slot.h).
inline TimeTextCache& SessionTimeTexts() { return ContextSlot<TimeTextCache>::Get(); }

// Time stamp "yyyy-mm-dd-hh.mm.ss.uuuuuu" in local time ("yyyy-mm-dd-hh.mm.ss"
// when `microsec` is negative); an empty text when `seconds` is 0. `buffer`
// holds kTimeTextSize bytes. Returns `buffer`.
char* FmtTimestamp(char* buffer, uint32_t seconds, int32_t microsec);

// FmtTimestamp's text written at `p` without a NUL (`p` has kTimeTextSize
// bytes); returns its end.
char* WriteTimestamp(char* p, uint32_t seconds, int32_t microsec);

// The same time stamp in ISO 8601 with the local zone's offset from UTC at
// that time: "yyyy-mm-ddThh:mm:ss.uuuuuu+hh:mm" (no fraction when `microsec`
// is negative), so it names one instant in any zone. Written at `p`
// (kTimeTextSize bytes) without a NUL; returns its end. `seconds` 0 writes
// nothing.
char* WriteIsoTimestamp(char* p, uint32_t seconds, int32_t microsec);

// Below 365 days an interval "hh.mm.ss" or "<d>dhh.mm.ss"; from 365 days on a
// point in local time "yyyy-mm-dd-hh.mm.ss". `buffer` holds kTimeTextSize bytes.
char* FmtInterval(char* buffer, uint32_t seconds);

// A file time (100-nanosecond units since 1601-01-01 UTC, as two 32-bit halves)
// as local "yyyy-mm-dd-hh.mm.ss.fffffff". `buffer` holds kTimeTextSize bytes.
char* FmtFileTime(char* buffer, uint32_t low, uint32_t high);
