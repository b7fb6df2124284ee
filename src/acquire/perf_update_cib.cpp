// updateCIB: a counter classified by the definition table.
#include <cstring>

#include "acquire/perf_mon.h"
#include "base/diag.h"
#include "stream/record_catalog.h"

namespace {
// Record type used for every counter whose instance is "_Total", replacing whatever the definition
// table gave.
constexpr uint32_t kTypeServer = 81;  // system-wide and "_Total" values
}

// The fields are reset first, so a Cib with no counter info, or with no table entry, ends as type
// 0, element 0, an empty instance and double format.
void updateCIB(Cib* cib) {
  cib->recType = 0;
  cib->element = 0;
  cib->instance = "";
  cib->format = kCibFormatDouble;
  const PDH_COUNTER_INFO_A* info = cib->info;
  if (info == nullptr) return;
  const bool found =
      FindCounterDefinition(info->szObjectName, info->szCounterName, &cib->recType, &cib->element);
  if (info->szInstanceName != nullptr) cib->instance = info->szInstanceName;
  // This applies even when FindCounterDefinition found nothing, so `found` only decides whether
  // the trace is written.
  if (std::strcmp(cib->instance, "_Total") == 0) {
    cib->recType = kTypeServer;
    cib->instance = "";
  }
  if (found) {
    TraceF(4, "updateCIB", "Found Definition for: %s(%d) for %s, Name:%s, Element:%s(%d)",
           RecordTypeDesc(cib->recType), static_cast<int>(cib->recType), cib->instance,
           info->szObjectName, info->szCounterName, static_cast<int>(cib->element));
  }
}
