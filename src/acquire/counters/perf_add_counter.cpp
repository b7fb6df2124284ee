// AddCounter: one counter into the query, with its CIB.
#include <cstdio>
#include <cstring>
#include <new>

#include "acquire/counters/perf_mon.h"
#include "base/diag.h"
#include "base/status.h"
#include "acquire/source_options.h"

// Adds `path` to the query under the current counterIndex and fetches its counter information. The
// CIB is then owned by cibs and linked into cibList. Returns 0, kStatusNoMemory or
// kStatusPlatform.
int AddCounter(const PerfSetup& cx, const char* path) {
  RoutineTrace rt("AddCounter", path);
  std::unique_ptr<Cib> cib(new (std::nothrow) Cib());
  // A counter lost for lack of memory fails the setup (kStatusNoMemory): the
  // run must not report success with counters silently missing.
  if (!cib) {
    ReportWarningF("AddCounter", "HeapAlloc( %ld) failed", static_cast<long>(sizeof(Cib)));
    return rt.Exit(kStatusNoMemory);
  }
  // This check runs after the allocation; on this return the unique_ptr frees the unused CIB.
  if (path == nullptr || path[0] == '\0') {
    ReportWarning("(Error) Zero length counter", "AddCounter");
    return rt.Exit(kStatusPlatform);
  }
  const PDH_STATUS status = PdhAddCounterA(cx.perf.query, path, cx.perf.counterIndex, &cib->counter);
  if (status != PDH_OK) {
    pdhError("PdhAddCounter", status, path);
    // A memory failure maps to kStatusNoMemory, which makes AddCountersWild stop. Any other
    // refusal gives kStatusPlatform, and that caller skips the path.
    return rt.Exit(status == PDH_MEMORY_ALLOCATION_FAILURE ? kStatusNoMemory : kStatusPlatform);
  }
  std::snprintf(cib->path, sizeof cib->path, "%s", path);  // the layer took it: it fits
  // Only a memory failure drops the counter. Other failures still add it, with the information
  // block below skipped when info is null.
  if (getCounterInfo(cib.get()) == kStatusNoMemory) return rt.Exit(kStatusNoMemory);
  const PDH_COUNTER_INFO_A* info = cib->info;
  if (info != nullptr) {
    if (cx.options.verbose) {
      std::printf("%s\\%s: %s\n", info->szObjectName, info->szCounterName,
                  info->szExplainText != nullptr ? info->szExplainText : "");
    }
    TraceF(9, "AddCounter", "CounterInfo Machine: %s", info->szMachineName);
    TraceF(9, "AddCounter", "CounterInfo Object: %s", info->szObjectName);
    TraceF(9, "AddCounter", "CounterInfo Object: %s",
           info->szInstanceName != nullptr ? info->szInstanceName : "");
  }
  cib->format = kCibFormatDouble;
  cib->index = cx.perf.counterIndex;
  updateCIB(cx.perf, cib.get());
  try {
    cx.perf.cibs.push_back(std::move(cib));
  } catch (const std::bad_alloc&) {
    ReportWarningF("AddCounter", "HeapAlloc( %ld) failed", static_cast<long>(sizeof(Cib)));
    return rt.Exit(kStatusNoMemory);
  }
  Cib* added = cx.perf.cibs.back().get();
  // The list is built newest first: adding A then B gives cibList B → A. The pointer stays valid
  // because the vector holds unique_ptrs, so the Cib does not move when the vector grows.
  added->next = cx.perf.cibList;
  cx.perf.cibList = added;
  // The index advances only for a counter actually added, so a refused path uses up no index.
  ++cx.perf.counterIndex;
  return rt.Exit(0);
}
