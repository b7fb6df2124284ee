// AddCountersWild: a counter path with wildcards expanded into its counters.
#include <cstring>
#include <new>

#include "acquire/counters/perf_mon.h"
#include "base/diag.h"
#include "base/status.h"

int AddCountersWild(const char* path) {
  RoutineTrace rt("AddCountersWild", path);
  for (;;) {
    if (!SessionPerf().expandBuffer) {
      SessionPerf().expandBuffer.reset(new (std::nothrow) char[SessionPerf().expandSize]);
      if (!SessionPerf().expandBuffer) {
        ReportErrorF("AddCountersWild", "malloc(%u) failed", SessionPerf().expandSize);
        SessionPerf().expandSize = kExpandInitialSize;
        return rt.Exit(kStatusNoMemory);
      }
    }
    std::memset(SessionPerf().expandBuffer.get(), 0, SessionPerf().expandSize);
    uint32_t size = SessionPerf().expandSize;
    const PDH_STATUS status = PdhExpandCounterPathA(path, SessionPerf().expandBuffer.get(), &size);
    if (status == PDH_MORE_DATA) {
      // Doubled until it holds the answer, but never past the limit.
      if (SessionPerf().expandSize >= SessionPerf().expandLimit) {
        TraceF(2, "AddCountersWild", "expansion needs more than %u bytes; path skipped",
               SessionPerf().expandLimit);
        return rt.Exit(pdhError("PdhExpandCounterPath", status, path));
      }
      const uint64_t doubled = uint64_t{SessionPerf().expandSize} * 2;
      SessionPerf().expandSize = static_cast<uint32_t>(doubled < SessionPerf().expandLimit ? doubled
                                                                             : SessionPerf().expandLimit);
      SessionPerf().expandBuffer.reset();
      continue;
    }
    if (status != PDH_OK) {
      const int rc = pdhError("PdhExpandCounterPath", status, path);
      return rt.Exit(status == PDH_MEMORY_ALLOCATION_FAILURE ? kStatusNoMemory : rc);
    }
    break;
  }
  // The answer: NUL-terminated paths, then an empty one; read within the buffer.
  const char* p = SessionPerf().expandBuffer.get();
  const char* end = p + SessionPerf().expandSize;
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
