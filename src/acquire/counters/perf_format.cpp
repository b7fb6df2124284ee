// fmtCounterData: a formatted counter value as text.
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "acquire/counters/perf_mon.h"
#include "base/diag.h"

void fmtCounterData(char* text, size_t size, const PDH_FMT_COUNTERVALUE& value, uint32_t format) {
  // With no buffer or no room, nothing is written.
  if (text == nullptr || size == 0) return;
  uint64_t bits = 0;
  // The raw bytes of the value are copied for the trace, so they can be shown without reading the
  // union's integer member.
  std::memcpy(&bits, &value.largeValue, sizeof bits);
  TraceF(9, "fmtCounterData", "FirstValue bits: 0x%016" PRIx64, bits);
  TraceF(9, "fmtCounterData", "FirstValue (double): %f", value.doubleValue);
  if ((format & PDH_FMT_DOUBLE) != 0) {
    const int n = std::snprintf(text, size, "%f", value.doubleValue);
    constexpr const char* kNoFraction = ".000000";
    const size_t tail = std::strlen(kNoFraction);
    // A whole number printed with an all-zero fraction, such as 42.000000 (n = 9, at least the
    // 7-character tail), is printed again as 42. A print cut short by the buffer (n >= size) keeps
    // its first text.
    if (n > 0 && static_cast<size_t>(n) < size && static_cast<size_t>(n) >= tail &&
        std::strcmp(text + n - tail, kNoFraction) == 0)
      std::snprintf(text, size, "%.0f", value.doubleValue);
  } else if ((format & PDH_FMT_LARGE) != 0) {
    std::snprintf(text, size, "%" PRId64, value.largeValue);
  } else {
    // When neither the double nor the large format is asked for, the 32-bit member is printed.
    std::snprintf(text, size, "%d", static_cast<int>(value.longValue));
  }
}
