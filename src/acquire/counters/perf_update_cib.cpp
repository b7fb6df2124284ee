// updateCIB: a counter classified by the definition table.
#include <cstring>
#include <string>

#include "acquire/counters/perf_mon.h"
#include "acquire/counters/perf_state.h"
#include "base/diag.h"
#include "stream/record_catalog.h"

namespace {
constexpr uint32_t kTypeServer = 81;  // system-wide and "_Total" values
}

void updateCIB(PerfState& perf, Cib* cib) {
  cib->recType = 0;
  cib->element = 0;
  cib->instance = "";
  cib->format = kCibFormatDouble;
  const PDH_COUNTER_INFO_A* info = cib->info;
  if (info == nullptr) return;
  const bool found =
      FindCounterDefinition(info->szObjectName, info->szCounterName, &cib->recType, &cib->element);
  if (info->szInstanceName != nullptr) cib->instance = info->szInstanceName;
  if (std::strcmp(cib->instance, "_Total") == 0) {
    cib->recType = kTypeServer;
    cib->instance = "";
  }
  if (found) {
    TraceF(4, "updateCIB", "Found Definition for: %s(%d) for %s, Name:%s, Element:%s(%d)",
           RecordTypeDesc(cib->recType), static_cast<int>(cib->recType), cib->instance,
           info->szObjectName, info->szCounterName, static_cast<int>(cib->element));
  } else {
    // Sampled, but no record has a column for it: said once for all its
    // instances (they are set up one after another), when it is set up.
    const std::string name = std::string("\\") + (info->szObjectName ? info->szObjectName : "") +
                             "\\" + (info->szCounterName ? info->szCounterName : "");
    if (name != perf.lastUnmapped) {
      ReportWarningF("updateCIB", "Counter %s has no column in any counter record; not written",
                     name.c_str());
      perf.lastUnmapped = name;
    }
  }
}
