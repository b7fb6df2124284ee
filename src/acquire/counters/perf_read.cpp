// ReadPerfMon: a sample at the start of each pass, then one record per group.
#include <ctime>

#include "acquire/counters/perf_convert.h"
#include "acquire/counters/perf_mon.h"
#include "base/diag.h"
#include "base/status.h"

namespace {

// Most distinct failure statuses reported per sample; repeats are traced.
constexpr int kReportedMax = 8;

// Reads every CIB's formatted value and its text. Each failure status is
// reported once per sample (a missing /proc file fails every counter that
// reads it); the negative denominator of a counter that went backwards is
// accepted without a report.
void ReadValues(PerfState& perf) {
  PDH_STATUS reported[kReportedMax];
  int reportedCount = 0;
  for (Cib* c = perf.cibList; c != nullptr; c = c->next) {
    c->valueStatus = PdhGetFormattedCounterValue(c->counter, c->format, nullptr, &c->value);
    const PDH_STATUS s = c->valueStatus;
    if (s != PDH_OK && s != PDH_CALC_NEGATIVE_DENOMINATOR) {
      bool seen = false;
      for (int i = 0; i < reportedCount && !seen; ++i) seen = reported[i] == s;
      if (seen || reportedCount == kReportedMax) {
        TraceF(7, "ReadPerfMon", "(0x%08x) for %s", s, c->path);
      } else {
        reported[reportedCount++] = s;
        pdhError("PdhGetFormattedCounterValue", s, c->path);
      }
    }
    fmtCounterData(c->text, sizeof c->text, c->value, c->format);
    TraceF(7, "ReadPerfMon", "%s, %s", c->path, c->text);
  }
}

}  // namespace

int CollectPerfData(PerfState& perf) {
  RoutineTrace rt("CollectPerfData");
  const PDH_STATUS status = PdhCollectQueryData(perf.query);
  if (status != PDH_OK) {
    const int rc = pdhError("PdhCollectQueryData", status, "");
    return rt.Exit(status == PDH_MEMORY_ALLOCATION_FAILURE ? kStatusNoMemory : rc);
  }
  return rt.Exit(0);
}

int ReadPerfMon(PerfState& perf, MonInfo* info, PoolWalk* walk, RecordSpan record) {
  RoutineTrace rt("ReadPerfMon");
  walk->pool = &perf.pool;
  if (walk->position < 0 || walk->position >= static_cast<int>(perf.pool.size())) {
    // A failed sample keeps the values of the last one.
    if (perf.query != nullptr && CollectPerfData(perf) == 0) {
      perf.sampleTime = static_cast<int64_t>(std::time(nullptr));
      ReadValues(perf);
    }
  }
  Cib* first = getNextCIBName(walk);
  if (first == nullptr) {
    walk->position = kPoolPassEnd;
    return rt.Exit(kStatusEnd);
  }
  info->sourceProgress += 1;
  return rt.Exit(convertWinmon(record, first, walk));
}
