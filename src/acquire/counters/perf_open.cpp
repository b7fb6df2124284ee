// OpenPerfMon: the counter query and pool, built by the first run of the process.
#include "acquire/counters/perf_mon.h"
#include "base/diag.h"
#include "acquire/source_options.h"

int OpenPerfMon(MonInfo* /*info*/) {
  RoutineTrace rt("OpenPerfMon");
  if (g_sourceOptions.inputFile[0] != '\0') {
    TraceF(5, "OpenPerfMon", "file input. Bypass initSnapshot()");
    return rt.Exit(0);
  }
  if (!g_perf.firstTime) return rt.Exit(0);
  const int rc = initPerfMon(g_sourceOptions.cfgFile);
  if (rc != 0) {
    // Nothing half-built is kept: the next run tries again.
    ResetPerfState();
    return rt.Exit(rc);
  }
  CollectPerfData();
  setCIBPool();
  g_perf.firstTime = false;
  return rt.Exit(0);
}
