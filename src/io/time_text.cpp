#include "io/time_text.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

constexpr int64_t kBlock = 900;
constexpr int kBlocks = TimeTextCache::kBlocks;
using ZoneBlock = TimeTextCache::ZoneBlock;

std::tm LocalTimeOfLibrary(int64_t seconds);

// Broken-down time of `seconds` (UTC-based, offset already added).
std::tm CivilTime(int64_t seconds) {
  int64_t days = seconds / 86400;
  int64_t rem = seconds % 86400;
  if (rem < 0) {
    rem += 86400;
    --days;
  }
  // Days since 1970-01-01 to year, month, day (proleptic Gregorian calendar).
  const int64_t z = days + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const int64_t m = mp < 10 ? mp + 3 : mp - 9;
  const int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  std::tm tm{};
  tm.tm_year = static_cast<int>(y - 1900);
  tm.tm_mon = static_cast<int>(m - 1);
  tm.tm_mday = static_cast<int>(d);
  tm.tm_hour = static_cast<int>(rem / 3600);
  tm.tm_min = static_cast<int>(rem / 60 % 60);
  tm.tm_sec = static_cast<int>(rem % 60);
  return tm;
}

bool SameZoneSettings() {
  TimeTextCache& cache = SessionTimeTexts();
  // The C library keeps each zone name it has seen in one place, so the same
  // name pointers mean the same names and the texts need no comparing.
  if (cache.zone == timezone && cache.namesAt[0] == tzname[0] &&
      cache.namesAt[1] == tzname[1]) {
    return true;
  }
  const bool same = cache.zone == timezone &&
                    std::strncmp(cache.names[0], tzname[0], 15) == 0 &&
                    std::strncmp(cache.names[1], tzname[1], 15) == 0;
  if (same) {
    cache.namesAt[0] = tzname[0];
    cache.namesAt[1] = tzname[1];
  }
  return same;
}

// Seconds since 1970 in the local time zone; the time of second 0 when the
// conversion refuses the value.
std::tm LocalTime(int64_t seconds) {
  TimeTextCache& cache = SessionTimeTexts();
  const int64_t block = seconds >= 0 ? seconds / kBlock : -1;
  ZoneBlock& slot = cache.blocks[block >= 0 ? block % kBlocks : 0];
  if (block >= 0 && slot.block == block && SameZoneSettings()) {
    std::tm tm = CivilTime(seconds + slot.offset);
    tm.tm_gmtoff = slot.offset;
    return tm;
  }
  const std::tm tm = LocalTimeOfLibrary(seconds);
  if (block < 0) return tm;
  const std::tm first = LocalTimeOfLibrary(block * kBlock);
  const std::tm last = LocalTimeOfLibrary(block * kBlock + kBlock - 1);
  if (!SameZoneSettings()) {
    for (ZoneBlock& b : cache.blocks) b = ZoneBlock();
    cache.zone = timezone;
    std::snprintf(cache.names[0], sizeof cache.names[0], "%s", tzname[0]);
    std::snprintf(cache.names[1], sizeof cache.names[1], "%s", tzname[1]);
    cache.namesAt[0] = tzname[0];
    cache.namesAt[1] = tzname[1];
  }
  if (first.tm_gmtoff == last.tm_gmtoff && tm.tm_gmtoff == first.tm_gmtoff) {
    slot.block = block;
    slot.offset = first.tm_gmtoff;
  }
  return tm;
}

std::tm LocalTimeOfLibrary(int64_t seconds) {
  std::tm tm{};
  time_t t = static_cast<time_t>(seconds);
  if (localtime_r(&t, &tm) == nullptr) {
    time_t zero = 0;
    localtime_r(&zero, &tm);
  }
  return tm;
}

// Writes `value` (0..99) as two digits.
char* Two(char* p, int value) {
  p[0] = static_cast<char>('0' + value / 10 % 10);
  p[1] = static_cast<char>('0' + value % 10);
  return p + 2;
}

// Writes "yyyy-mm-dd-hh.mm.ss" of `tm` at `p` (the year at least four digits);
// returns the end.
char* DateTime(char* p, char* end, const std::tm& tm) {
  const int year = tm.tm_year + 1900;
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

// Moves the last second's text on to `seconds` when both lie in one
// 15-minute block of a single offset (LocalTime cached it) and on one local
// day: only "hh.mm.ss" changes. False when the text must be made anew.
bool AdvanceLastSecond(TimeTextCache::LastSecond& last, uint32_t seconds) {
  if (last.length < 8 || last.timeOfDay < 0 || seconds / kBlock != last.seconds / kBlock || !SameZoneSettings()) {
    return false;
  }
  const int64_t timeOfDay = int64_t{last.timeOfDay} + int64_t{seconds} - int64_t{last.seconds};
  if (timeOfDay < 0 || timeOfDay >= 86400) return false;
  const int t = static_cast<int>(timeOfDay);
  char* p = last.text + last.length - 8;
  p = Two(p, t / 3600);
  *p++ = '.';
  p = Two(p, t / 60 % 60);
  *p++ = '.';
  Two(p, t % 60);
  last.seconds = seconds;
  last.timeOfDay = t;
  return true;
}

}  // namespace

char* WriteTimestamp(char* p, uint32_t seconds, int32_t microsec) {
  if (seconds == 0) return p;
  // The times of one record mostly fall in the same second: the date and
  // time of the last second formatted are kept while the zone stays.
  TimeTextCache::LastSecond& last = SessionTimeTexts().last;
  if (last.length == 0 || last.seconds != seconds || !SameZoneSettings()) {
    if (!AdvanceLastSecond(last, seconds)) {
      const std::tm tm = LocalTime(seconds);
      last.length = static_cast<size_t>(DateTime(last.text, last.text + sizeof last.text, tm) - last.text);
      last.seconds = seconds;
      const int64_t block = seconds / kBlock;
      const bool uniform = SessionTimeTexts().blocks[block % kBlocks].block == block && tm.tm_sec < 60;
      last.timeOfDay = uniform ? tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec : -1;
      last.offset = tm.tm_gmtoff;
    }
  }
  std::memcpy(p, last.text, sizeof last.text);
  p += last.length;
  if (microsec >= 0 && microsec <= 999999) {
    *p++ = '.';
    p = Two(Two(Two(p, microsec / 10000), microsec / 100 % 100), microsec % 100);
  } else if (microsec >= 0) {
    *p++ = '.';
    p = ZeroFilled(p, p + 10, static_cast<uint64_t>(microsec), 6);
  }
  return p;
}

char* WriteIsoTimestamp(char* p, uint32_t seconds, int32_t microsec) {
  if (seconds == 0) return p;
  char* const start = p;
  p = WriteTimestamp(p, seconds, microsec);
  // "yyyy-mm-dd-hh.mm.ss": a year of four digits (every uint32_t second lies
  // in 1970 to 2106), so the separators stand at fixed places.
  start[10] = 'T';
  start[13] = ':';
  start[16] = ':';
  // The offset of the second just formatted (a later second of the same
  // uniform block keeps its offset).
  const long offset = SessionTimeTexts().last.offset;
  const long minutes = (offset < 0 ? -offset : offset) / 60;
  *p++ = offset < 0 ? '-' : '+';
  p = Two(p, static_cast<int>(minutes / 60 % 100));
  *p++ = ':';
  return Two(p, static_cast<int>(minutes % 60));
}

char* FmtTimestamp(char* buffer, uint32_t seconds, int32_t microsec) {
  *WriteTimestamp(buffer, seconds, microsec) = '\0';
  return buffer;
}

char* FmtInterval(char* buffer, uint32_t seconds) {
  constexpr uint32_t kYear = 31536000;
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
  const int64_t since1970 = static_cast<int64_t>(value / 10000000) - INT64_C(11644473600);
  char* end = buffer + kTimeTextSize - 1;
  char* p = DateTime(buffer, end, LocalTime(since1970));
  *p++ = '.';
  p = ZeroFilled(p, end, value % 10000000, 7);
  *p = '\0';
  return buffer;
}
