// The performance counter source's process-wide state.
#include "acquire/counters/perf_state.h"


void ResetPerfState() {
  if (SessionPerf().query != nullptr) PdhCloseQuery(SessionPerf().query);
  SessionPerf() = PerfState{};
}
