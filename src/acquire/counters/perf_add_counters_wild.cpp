// AddCountersWild: a counter path with wildcards expanded into its counters.
#include <cstring>
#include <new>

#include "acquire/counters/perf_mon.h"
#include "base/diag.h"
#include "base/status.h"

int AddCountersWild(const char* path) {
  RoutineTrace rt("AddCountersWild", path);
  for (;;) {
    if (!g_perf.expandBuffer) {
      g_perf.expandBuffer.reset(new (std::nothrow) char[g_perf.expandSize]);
      if (!g_perf.expandBuffer) {
        ReportErrorF("AddCountersWild", "malloc(%u) failed", g_perf.expandSize);
        g_perf.expandSize = kExpandInitialSize;
        return rt.Exit(kStatusNoMemory);
      }
    }
    std::memset(g_perf.expandBuffer.get(), 0, g_perf.expandSize);
    uint32_t size = g_perf.expandSize;
    const PDH_STATUS status = PdhExpandCounterPathA(path, g_perf.expandBuffer.get(), &size);
    if (status == PDH_MORE_DATA) {
      // Doubled until it holds the answer, but never past the limit.
      if (g_perf.expandSize >= g_perf.expandLimit) {
        TraceF(2, "AddCountersWild", "expansion needs more than %u bytes; path skipped",
               g_perf.expandLimit);
        return rt.Exit(pdhError("PdhExpandCounterPath", status, path));
      }
      const uint64_t doubled = uint64_t{g_perf.expandSize} * 2;
      g_perf.expandSize = static_cast<uint32_t>(doubled < g_perf.expandLimit ? doubled
                                                                             : g_perf.expandLimit);
      g_perf.expandBuffer.reset();
      continue;
    }
    if (status != PDH_OK) return rt.Exit(pdhError("PdhExpandCounterPath", status, path));
    break;
  }
  // The answer: NUL-terminated paths, then an empty one; read within the buffer.
  const char* p = g_perf.expandBuffer.get();
  const char* end = p + g_perf.expandSize;
  while (p < end) {
    const size_t n = strnlen(p, static_cast<size_t>(end - p));
    if (n == 0 || n == static_cast<size_t>(end - p)) break;
    TraceF(6, "AddCountersWild", "ExpandedPath: <%s>", p);
    // A counter the layer refuses is reported and skipped; one lost for lack
    // of memory ends the setup.
    if (AddCounter(p) == kStatusNoMemory) return rt.Exit(kStatusNoMemory);
    p += n + 1;
  }
  return rt.Exit(0);
}
