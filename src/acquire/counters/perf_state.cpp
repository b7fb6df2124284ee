// The performance counter source's process-wide state.
#include "acquire/counters/perf_state.h"


void ResetPerfState(PerfState& perf) {
  if (perf.query != nullptr) PdhCloseQuery(perf.query);
  perf = PerfState{};
}
