// Snapshot buffer allocation and growth.
#include "acquire/server/snap_buffer.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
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

// Asks for huge pages behind the whole 2 MB stretches of a large buffer: a
// snapshot read into it (from a file, with pread) then touches a page per
// 2 MB instead of one per 4 KB. Only advice; ignored where not supported.
static void AdviseHugePages(unsigned char* block, size_t size) {
  constexpr uintptr_t kHuge = uintptr_t{2} << 20;
  const uintptr_t start = (reinterpret_cast<uintptr_t>(block) + kHuge - 1) & ~(kHuge - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + size) & ~(kHuge - 1);
  if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

// Allocates `size` bytes into the state's buffer; 12 after reporting a failure.
static int AllocInto(const SnapContext& cx, uint32_t size) {
  std::unique_ptr<unsigned char[]> block(new (std::nothrow) unsigned char[size]);
  if (!block) {
    ReportErrorF("allocSnapshot", "malloc(%d) failed", static_cast<int>(size));
    return kStatusNoMemory;
  }
  AdviseHugePages(block.get(), size);
  cx.snap.buffer = std::move(block);  // the old block is released after the new one exists
  cx.snap.bufferSize = size;
  cx.snap.snapshotLength = 0;
  return 0;
}

int allocSnapshot(const SnapContext& cx, int32_t request) {
  RoutineTrace rt("allocSnapshot");
  if (!cx.snap.buffer) {
    int32_t want = cx.options.memorySize;
    uint32_t size = want < static_cast<int32_t>(kSnapBufferMin) ? kSnapBufferMin
                                                                 : static_cast<uint32_t>(want);
    cx.options.memorySize = static_cast<int32_t>(size);
    TraceF(2, "allocSnapshot", "\"snapshot buffer malloc(%d)\"", static_cast<int>(size));
    return rt.Exit(AllocInto(cx, size));
  }
  if (request > 0 && static_cast<uint32_t>(request) <= cx.snap.bufferSize) {
    TraceF(5, "allocSnapshot", "\"snapshot buffer maintained at %d\"",
           static_cast<int>(cx.snap.bufferSize));
    cx.options.memorySize =
        static_cast<int32_t>(std::min<uint32_t>(cx.snap.bufferSize, INT32_MAX));
    return rt.Exit(0);
  }
  if (!SnapBufferMayGrow(cx.snap.bufferSize)) {
    // Beyond the limit the buffer stays as it is (and a doubled size could
    // no longer be held in the Memory Size option).
    ReportErrorF("allocSnapshot", "snapshot buffer of %u bytes cannot grow further",
                 cx.snap.bufferSize);
    return rt.Exit(kStatusNoMemory);
  }
  uint32_t size = cx.snap.bufferSize * 2;
  cx.options.memorySize = static_cast<int32_t>(size);
  ReportWarningF("allocSnapshot", "Increasing size of snapshot buffer to %d",
                 static_cast<int>(size));
  TraceF(2, "allocSnapshot", "\"snapshot buffer increased malloc(%d)\"", static_cast<int>(size));
  return rt.Exit(AllocInto(cx, size));
}

int GrowSnapBufferFor(const SnapContext& cx, uint64_t need) {
  if (cx.snap.buffer && need <= cx.snap.bufferSize) return 0;
  if (!cx.snap.buffer || SnapBufferMayGrow(cx.snap.bufferSize)) return allocSnapshot(cx, 0);
  RoutineTrace rt("allocSnapshot");
  if (need > UINT32_MAX) {
    ReportErrorF("allocSnapshot", "snapshot of %llu bytes is larger than a snapshot buffer can be",
                 static_cast<unsigned long long>(need));
    return rt.Exit(kStatusNoMemory);
  }
  const uint32_t size = static_cast<uint32_t>(need);
  ReportWarningF("allocSnapshot", "Increasing size of snapshot buffer to %u", size);
  TraceF(2, "allocSnapshot", "\"snapshot buffer increased malloc(%u)\"", size);
  return rt.Exit(AllocInto(cx, size));
}
