#include "output/record_stats.h"

#include <cstdio>
#include <cstring>

#include "base/diag.h"
#include "io/time_text.h"
#include "stream/record_catalog.h"
#include "stream/record_time.h"

namespace {

// The type slots a line shows: 1 to 99 except 5.
constexpr int kSkippedSlot = 5;
// Characters of the time stamp text before its time of day ("yyyy-mm-dd-").
constexpr size_t kDateChars = 11;
// Room for a count line: the time of day and 98 counts of up to 11 digits
// with their blanks. A line of large counts is reported whole, never cut.
constexpr size_t kStatLineSize = 8 + 98 * 12 + 1;

// Appends to `line` at `*n` (bounded by the line's room).
void Append(char (&line)[kStatLineSize], size_t* n, const char* fmt, const char* text) {
  if (*n >= sizeof line) return;
  int w = std::snprintf(line + *n, sizeof line - *n, fmt, text);
  if (w > 0) *n += static_cast<size_t>(w);
  if (*n >= sizeof line) *n = sizeof line - 1;
}

}  // namespace

char* FmtTimeOfDay(char* buffer, size_t size, uint32_t seconds, int32_t microsec) {
  char stamp[kTimeTextSize];
  FmtTimestamp(stamp, seconds, microsec);
  const size_t len = std::strlen(stamp);
  std::snprintf(buffer, size, "%s", len > kDateChars ? stamp + kDateChars : "");
  return buffer;
}

void RecStats(const void* record, int32_t recordCount, int32_t (&typeCount)[kStatSlots],
              const dxm_time& readTime) {
  RecStatsState& st = SessionRecStats();
  dxm_time t = readTime;
  RecordOwnTime(record, &t);
  char day[kTimeTextSize];
  char line[kStatLineSize];
  size_t n = 0;
  if (recordCount == 0) {
    st.hourEnd = t.seconds + 3600;
    Append(line, &n, "%-8.8s", FmtTimeOfDay(day, sizeof day, t.seconds, t.microsec));
    for (uint32_t i = 1; i < kStatSlots; ++i) {
      if (i != kSkippedSlot) Append(line, &n, " %4s", V5TypeLabel(i));
    }
    ReportNote(line, "RecStats");
    st.prev = t;
    return;
  }
  if (t.seconds <= st.hourEnd) {
    st.prev = t;
    return;
  }
  Append(line, &n, "%-8.8s", FmtTimeOfDay(day, sizeof day, st.prev.seconds, st.prev.microsec));
  for (int i = 1; i < kStatSlots; ++i) {
    if (i == kSkippedSlot) continue;
    char count[16];
    std::snprintf(count, sizeof count, "%4ld", static_cast<long>(typeCount[i]));
    Append(line, &n, " %s", count);
  }
  ReportNote(line, "RecStats");
  std::memset(typeCount, 0, sizeof typeCount);
  st.hourEnd += 3600;
  st.prev = t;
}
