// AddCountersWild: a counter path with wildcards expanded into its counters.
#include <cstring>
#include <new>

#include "acquire/counters/perf_mon.h"
#include "base/diag.h"
#include "base/status.h"

int AddCountersWild(const PerfSetup& cx, const char* path) {
  RoutineTrace rt("AddCountersWild", path);
  for (;;) {
    if (!cx.perf.expandBuffer) {
      cx.perf.expandBuffer.reset(new (std::nothrow) char[cx.perf.expandSize]);
      if (!cx.perf.expandBuffer) {
        ReportErrorF("AddCountersWild", "malloc(%u) failed", cx.perf.expandSize);
        cx.perf.expandSize = kExpandInitialSize;
        return rt.Exit(kStatusNoMemory);
      }
    }
    std::memset(cx.perf.expandBuffer.get(), 0, cx.perf.expandSize);
    uint32_t size = cx.perf.expandSize;
    const PDH_STATUS status = PdhExpandCounterPathA(path, cx.perf.expandBuffer.get(), &size);
    if (status == PDH_MORE_DATA) {
      // Doubled until it holds the answer, but never past the limit.
      if (cx.perf.expandSize >= cx.perf.expandLimit) {
        TraceF(2, "AddCountersWild", "expansion needs more than %u bytes; path skipped",
               cx.perf.expandLimit);
        return rt.Exit(pdhError("PdhExpandCounterPath", status, path));
      }
      const uint64_t doubled = uint64_t{cx.perf.expandSize} * 2;
      cx.perf.expandSize = static_cast<uint32_t>(doubled < cx.perf.expandLimit ? doubled
                                                                             : cx.perf.expandLimit);
      cx.perf.expandBuffer.reset();
      continue;
    }
    if (status != PDH_OK) {
      const int rc = pdhError("PdhExpandCounterPath", status, path);
      return rt.Exit(status == PDH_MEMORY_ALLOCATION_FAILURE ? kStatusNoMemory : rc);
    }
    break;
  }
  // The answer: NUL-terminated paths, then an empty one; read within the buffer.
  const char* p = cx.perf.expandBuffer.get();
  const char* end = p + cx.perf.expandSize;
  while (p < end) {
    const size_t n = strnlen(p, static_cast<size_t>(end - p));
    if (n == 0 || n == static_cast<size_t>(end - p)) break;
    TraceF(6, "AddCountersWild", "ExpandedPath: <%s>", p);
    // A counter the layer refuses is reported and skipped; one lost for lack
    // of memory ends the setup.
    if (AddCounter(cx, p) == kStatusNoMemory) return rt.Exit(kStatusNoMemory);
    p += n + 1;
  }
  return rt.Exit(0);
}
