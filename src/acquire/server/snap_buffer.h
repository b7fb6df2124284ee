// The snapshot buffer: allocation and its growth policy.
#pragma once
#include "acquire/server/snap_state.h"
#include <cstdint>

// Smallest snapshot buffer: a Memory Size below it (or none) is raised to it,
// so that doubling always makes progress.
constexpr uint32_t kSnapBufferMin = 1024;

// The buffer may be doubled while its size in whole megabytes is at most this.
constexpr uint32_t kSnapGrowLimitMB = 128;

// Largest Memory Size a run uses: the growth limit itself (128 MB).
constexpr int32_t kMemorySizeMax = static_cast<int32_t>(kSnapGrowLimitMB * 1024 * 1024);

// The Memory Size a run uses for `bytes` asked: at most kMemorySizeMax, with a
// warning when it is cut.
int32_t ClampMemorySize(int32_t bytes);

// True when a buffer of `size` bytes may still be doubled.
bool SnapBufferMayGrow(uint32_t size);

// The largest size a buffer now `size` bytes long can reach by doubling.
uint64_t SnapBufferCeiling(uint32_t size);

// Allocates the buffer on first use (the Memory Size), keeps it when `request`
// fits, otherwise doubles it (warning "Increasing size of snapshot buffer to %d").
// 0, or 12 after "malloc(%d) failed"; the contents are not carried over.
int allocSnapshot(const SnapContext& cx, int32_t request);

// Grows the buffer for a snapshot file's snapshot of `need` bytes that does
// not fit it: doubled (as allocSnapshot(cx, 0)) while the growth limit allows,
// beyond it made exactly `need` bytes, since a regular file holds every byte
// it announces (the growth limit bounds what DB2 and a pipe are asked for).
// The same warning either way; 0, or 12 after a report.
int GrowSnapBufferFor(const SnapContext& cx, uint64_t need);
