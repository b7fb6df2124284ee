/*
 * Turns times into text in the form "yyyy-mm-dd-hh.mm.ss" in local time, with an optional
 * fraction. FmtTimestamp adds microseconds, FmtInterval shows a duration or a time stamp, and
 * FmtFileTime reads a 64-bit count of ten-millionths of a second. Each writes into a caller buffer
 * of kTimeTextSize bytes. DateTime builds the date and time of day, and ZeroFilled stops at the
 * byte kept for the terminator.
 */
#include "output/time_text.h"

#include <charconv>
#include <cstdio>
#include <ctime>

namespace {

// Seconds since 1970 in the local time zone; the time of second 0 when the
// conversion refuses the value.
std::tm LocalTime(int64_t seconds) {
  std::tm tm{};
  time_t t = static_cast<time_t>(seconds);
  // A time_t that localtime_r cannot convert falls back to second 0 rather than leaving tm all
  // zero.
  if (localtime_r(&t, &tm) == nullptr) {
    time_t zero = 0;
    localtime_r(&zero, &tm);
  }
  return tm;
}

// Writes `value` (0..99) as two digits.
char* Two(char* p, int value) {
  // The "/ 10 % 10" keeps a value of 100 or more to its last two digits, so no non-digit is
  // written.
  p[0] = static_cast<char>('0' + value / 10 % 10);
  p[1] = static_cast<char>('0' + value % 10);
  return p + 2;
}

// Writes "yyyy-mm-dd-hh.mm.ss" of `tm` at `p` (the year at least four digits);
// returns the end.
char* DateTime(char* p, char* end, const std::tm& tm) {
  const int year = tm.tm_year + 1900;
  // A year outside 0..9999 goes through to_chars, so the text becomes wider than usual.
  if (year >= 0 && year <= 9999) {
    p[0] = static_cast<char>('0' + year / 1000);
    p[1] = static_cast<char>('0' + year / 100 % 10);
    p = Two(p + 2, year % 100);
  } else {
    p = std::to_chars(p, end, year).ptr;
  }
  *p++ = '-';
  p = Two(p, tm.tm_mon + 1);
  *p++ = '-';
  p = Two(p, tm.tm_mday);
  *p++ = '-';
  p = Two(p, tm.tm_hour);
  *p++ = '.';
  p = Two(p, tm.tm_min);
  *p++ = '.';
  return Two(p, tm.tm_sec);
}

// Writes `value` zero-filled to at least `digits` digits; returns the end.
char* ZeroFilled(char* p, char* end, uint64_t value, int digits) {
  char tmp[24];
  char* e = std::to_chars(tmp, tmp + sizeof tmp, value).ptr;
  int n = static_cast<int>(e - tmp);
  for (int i = n; i < digits && p < end; ++i) *p++ = '0';
  for (int i = 0; i < n && p < end; ++i) *p++ = tmp[i];
  return p;
}

}  // namespace

char* FmtTimestamp(char* buffer, uint32_t seconds, int32_t microsec) {
  char* end = buffer + kTimeTextSize - 1;
  char* p = buffer;
  // Seconds 0 gives an empty string. Negative microseconds drop the fraction, and microsec 42
  // gives ".000042".
  if (seconds != 0) {
    p = DateTime(p, end, LocalTime(seconds));
    if (microsec >= 0) {
      *p++ = '.';
      p = ZeroFilled(p, end, static_cast<uint64_t>(microsec), 6);
    }
  }
  *p = '\0';
  return buffer;
}

char* FmtInterval(char* buffer, uint32_t seconds) {
  constexpr uint32_t kYear = 31536000;
  // Values of 365 days or more are shown as a time stamp. Below that, 90061 gives d=1, h=1, m=1,
  // s=1, so "1d01.01.01", and 3661 gives "01.01.01".
  if (seconds >= kYear) {
    char* p = DateTime(buffer, buffer + kTimeTextSize - 1, LocalTime(seconds));
    *p = '\0';
    return buffer;
  }
  const unsigned d = seconds / 86400, h = seconds / 3600 % 24, m = seconds / 60 % 60, s = seconds % 60;
  if (d == 0) {
    std::snprintf(buffer, kTimeTextSize, "%02u.%02u.%02u", h, m, s);
  } else {
    std::snprintf(buffer, kTimeTextSize, "%ud%02u.%02u.%02u", d, h, m, s);
  }
  return buffer;
}

char* FmtFileTime(char* buffer, uint32_t low, uint32_t high) {
  const uint64_t value = (static_cast<uint64_t>(high) << 32) | low;
  // The quotient, less the constant, is the seconds since 1970 that LocalTime expects. The
  // remainder becomes the seven-digit fraction.
  const int64_t since1970 = static_cast<int64_t>(value / 10000000) - INT64_C(11644473600);
  char* end = buffer + kTimeTextSize - 1;
  char* p = DateTime(buffer, end, LocalTime(since1970));
  *p++ = '.';
  p = ZeroFilled(p, end, value % 10000000, 7);
  *p = '\0';
  return buffer;
}
