// Time texts of the output: time stamps, snapshot dates and intervals, and
// 64-bit file times, all in the machine's local time zone.
#pragma once
#include <cstddef>
#include <cstdint>

// Size of a buffer that holds any time text with its NUL.
constexpr size_t kTimeTextSize = 40;

// Time stamp "yyyy-mm-dd-hh.mm.ss.uuuuuu" in local time ("yyyy-mm-dd-hh.mm.ss"
// when `microsec` is negative); an empty text when `seconds` is 0. `buffer`
// holds kTimeTextSize bytes. Returns `buffer`.
char* FmtTimestamp(char* buffer, uint32_t seconds, int32_t microsec);

// Below 365 days an interval "hh.mm.ss" or "<d>dhh.mm.ss"; from 365 days on a
// point in local time "yyyy-mm-dd-hh.mm.ss". `buffer` holds kTimeTextSize bytes.
char* FmtInterval(char* buffer, uint32_t seconds);

// A file time (100-nanosecond units since 1601-01-01 UTC, as two 32-bit halves)
// as local "yyyy-mm-dd-hh.mm.ss.fffffff". `buffer` holds kTimeTextSize bytes.
char* FmtFileTime(char* buffer, uint32_t low, uint32_t high);
