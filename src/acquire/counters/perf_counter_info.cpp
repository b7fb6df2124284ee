// getCounterInfo: the counter information of a CIB, in a block that grows
// until it holds it.
#include <cinttypes>
#include <cstdio>
#include <new>

#include "acquire/counters/perf_mon.h"
#include "base/diag.h"
#include "base/status.h"

namespace {
// First size of the information block, and the most it may grow to.
constexpr uint32_t kInfoFirstSize = 72;
// The check comes before doubling. Sizes run 72, 144, …, 36864, then 73728; if 73728 is still too
// small, the call fails.
constexpr uint32_t kInfoLimit = 1u << 16;

// Keeps a null name from reaching the trace format as a null pointer.
const char* Text(const char* s) { return s != nullptr ? s : "(null)"; }

void TraceInfo(const PDH_COUNTER_INFO_A& i, uint32_t size) {
  const char* r = "getCounterInfo";
  TraceF(8, r, "PdhGetCounterInfo buffer size : %u", size);
  TraceF(8, r, "Length of structure: %lu", static_cast<unsigned long>(i.dwLength));
  TraceF(8, r, "Counter Type: 0x%08x", i.dwType);
  TraceF(8, r, "Version: 0x%08x", i.CVersion);
  TraceF(8, r, "Current Scale: %ld", static_cast<long>(i.lScale));
  TraceF(8, r, "Recommended Scale: %ld", static_cast<long>(i.lDefaultScale));
  TraceF(8, r, "User Data: 0x%08" PRIxPTR, i.dwUserData);
  TraceF(8, r, "Query User Data: 0x%08" PRIxPTR, i.dwQueryUserData);
  TraceF(8, r, "Machine Name: %s", Text(i.szMachineName));
  TraceF(8, r, "Object Name: %s", Text(i.szObjectName));
  TraceF(8, r, "Instance Name: %s", Text(i.szInstanceName));
  TraceF(8, r, "Parent Instance Name: %s", Text(i.szParentInstance));
  TraceF(8, r, "Instance Index: %lu", static_cast<unsigned long>(i.dwInstanceIndex));
  TraceF(8, r, "Counter Name: %s", Text(i.szCounterName));
  // The explain text is formatted into a line first and traced only when it fits whole, so a
  // longer text is left out of the trace.
  char line[kMsgBufSize];
  const int n = std::snprintf(line, sizeof line, "Explain Text: %s", Text(i.szExplainText));
  if (n >= 0 && static_cast<size_t>(n) < sizeof line) TraceF(8, r, "%s", line);
}
}  // namespace

// On success the CIB owns the block (infoBlock) and info points into it. On any failure the CIB is
// left unchanged.
int getCounterInfo(Cib* cib) {
  RoutineTrace rt("getCounterInfo");
  uint32_t room = kInfoFirstSize;
  for (;;) {
    // Allocating in uint64_t units rounds the room up to whole 8-byte units, aligns the structure
    // and zero-fills the block.
    std::unique_ptr<uint64_t[]> block(new (std::nothrow) uint64_t[(room + 7) / 8]());
    if (!block) {
      ReportErrorF("getCounterInfo", "malloc(%u) failed", room);
      return rt.Exit(kStatusNoMemory);
    }
    uint32_t size = room;
    auto* info = reinterpret_cast<PDH_COUNTER_INFO_A*>(block.get());
    // A block smaller than the structure is passed as no block at all.
    const PDH_STATUS status = PdhGetCounterInfoA(
        cib->counter, true, &size, room >= sizeof(PDH_COUNTER_INFO_A) ? info : nullptr);
    // The size the layer reports is not used; the room simply doubles and the call is tried again.
    if (status == PDH_MORE_DATA) {
      if (room >= kInfoLimit) return rt.Exit(pdhError("PdhGetCounterInfo", status, cib->path));
      room *= 2;
      continue;
    }
    if (status != PDH_OK) return rt.Exit(pdhError("PdhGetCounterInfo", status, cib->path));
    // A bad counter status is only traced; the information is still kept.
    if (info->CStatus != PDH_OK)
      TraceF(2, "getCounterInfo", "Error PdhGetCounterInfo : 0x%08x", info->CStatus);
    // Traces the room that was allocated, not the size the layer reported.
    if (DebugLevel() >= 8) TraceInfo(*info, room);
    cib->infoBlock = std::move(block);
    cib->info = info;
    return rt.Exit(0);
  }
}
