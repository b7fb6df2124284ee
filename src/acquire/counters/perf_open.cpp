// OpenPerfMon: the counter query and pool, built by the first run of the process.
#include "acquire/counters/perf_mon.h"
#include "base/diag.h"
#include "acquire/source_options.h"

int OpenPerfMon(MonInfo* /*info*/) {
  RoutineTrace rt("OpenPerfMon");
  if (CurrentSourceOptions().inputFile[0] != '\0') {
    TraceF(5, "OpenPerfMon", "file input. Bypass initSnapshot()");
    return rt.Exit(0);
  }
  if (!SessionPerf().firstTime) return rt.Exit(0);
  const int rc = initPerfMon(CurrentSourceOptions().cfgFile);
  if (rc != 0) {
    // Nothing half-built is kept: the next run tries again.
    ResetPerfState();
    return rt.Exit(rc);
  }
  CollectPerfData();
  setCIBPool();
  SessionPerf().firstTime = false;
  return rt.Exit(0);
}
