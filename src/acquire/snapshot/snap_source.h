// The snapshot and health snapshot readers in the source table (kinds 2 and 3).
#pragma once
#include <cstdint>

#include "acquire/mon_info.h"

// Opens the snapshot source and produces its first record (OpenSnapMon, then
// SnapHdrRead): 0, -1 when there is no record, or a failure status.
int OpenSnapSource(MonInfo* info, void* record, uint32_t capacity);

// Produces the next record (SnapRecReadV6). A snapshot of a server below
// monitor version 5 has no reader for its later records: it ends there (-1).
int ReadSnapSource(MonInfo* info, void* record, uint32_t capacity);
