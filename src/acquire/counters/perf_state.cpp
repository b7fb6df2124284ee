// The performance counter source's process-wide state.
#include "acquire/counters/perf_state.h"

PerfState g_perf;

void ResetPerfState() {
  if (g_perf.query != nullptr) PdhCloseQuery(g_perf.query);
  g_perf = PerfState{};
}
