// OpenPerfMon: the counter query and pool, built by the first run of the process.
#include "acquire/counters/perf_mon.h"
#include "base/diag.h"
#include "acquire/source_options.h"

int OpenPerfMon(const PerfSetup& cx) {
  RoutineTrace rt("OpenPerfMon");
  if (cx.options.inputFile[0] != '\0') {
    TraceF(5, "OpenPerfMon", "file input. Bypass initSnapshot()");
    return rt.Exit(0);
  }
  if (!cx.perf.firstTime) return rt.Exit(0);
  const int rc = initPerfMon(cx, cx.options.cfgFile);
  if (rc != 0) {
    // Nothing half-built is kept: the next run tries again.
    ResetPerfState(cx.perf);
    return rt.Exit(rc);
  }
  CollectPerfData(cx.perf);
  setCIBPool(cx.perf);
  cx.perf.firstTime = false;
  return rt.Exit(0);
}
