// Snapshot buffer allocation and growth.
#include "acquire/server/snap_buffer.h"

#include <new>

#include "acquire/server/snap_state.h"
#include "base/diag.h"
#include "base/status.h"
#include "acquire/source_options.h"

int32_t ClampMemorySize(int32_t bytes) {
  if (bytes <= kMemorySizeMax) return bytes;
  ReportWarningF("allocSnapshot", "Memory Size of %d KB is above the snapshot buffer limit; %d KB is used",
                 bytes / 1024, kMemorySizeMax / 1024);
  return kMemorySizeMax;
}

bool SnapBufferMayGrow(uint32_t size) { return size / 1024 / 1024 <= kSnapGrowLimitMB; }

uint64_t SnapBufferCeiling(uint32_t size) {
  uint64_t s = size < kSnapBufferMin ? kSnapBufferMin : size;
  while (s / 1024 / 1024 <= kSnapGrowLimitMB) s *= 2;
  return s;
}

// Allocates `size` bytes into the state's buffer; 12 after reporting a failure.
static int AllocInto(uint32_t size) {
  std::unique_ptr<unsigned char[]> block(new (std::nothrow) unsigned char[size]);
  if (!block) {
    ReportErrorF("allocSnapshot", "malloc(%d) failed", static_cast<int>(size));
    return kStatusNoMemory;
  }
  g_snap.buffer = std::move(block);  // the old block is released after the new one exists
  g_snap.bufferSize = size;
  g_snap.snapshotLength = 0;
  g_snap.mappedSnapshot = nullptr;
  return 0;
}

int allocSnapshot(int32_t request) {
  RoutineTrace rt("allocSnapshot");
  if (!g_snap.buffer) {
    int32_t want = g_sourceOptions.memorySize;
    uint32_t size = want < static_cast<int32_t>(kSnapBufferMin) ? kSnapBufferMin
                                                                 : static_cast<uint32_t>(want);
    g_sourceOptions.memorySize = static_cast<int32_t>(size);
    TraceF(2, "allocSnapshot", "\"snapshot buffer malloc(%d)\"", static_cast<int>(size));
    return rt.Exit(AllocInto(size));
  }
  if (request > 0 && static_cast<uint32_t>(request) <= g_snap.bufferSize) {
    TraceF(5, "allocSnapshot", "\"snapshot buffer maintained at %d\"",
           static_cast<int>(g_snap.bufferSize));
    g_sourceOptions.memorySize = static_cast<int32_t>(g_snap.bufferSize);
    return rt.Exit(0);
  }
  if (!SnapBufferMayGrow(g_snap.bufferSize)) {
    // Beyond the limit the buffer stays as it is (and a doubled size could
    // no longer be held in the Memory Size option).
    ReportErrorF("allocSnapshot", "snapshot buffer of %u bytes cannot grow further",
                 g_snap.bufferSize);
    return rt.Exit(kStatusNoMemory);
  }
  uint32_t size = g_snap.bufferSize * 2;
  g_sourceOptions.memorySize = static_cast<int32_t>(size);
  ReportWarningF("allocSnapshot", "Increasing size of snapshot buffer to %d",
                 static_cast<int>(size));
  TraceF(2, "allocSnapshot", "\"snapshot buffer increased malloc(%d)\"", static_cast<int>(size));
  return rt.Exit(AllocInto(size));
}
