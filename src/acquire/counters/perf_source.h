// The performance counter reader in the source table (kind 6).
#pragma once
#include <cstdint>

#include "acquire/mon_info.h"

// Opens the counter source (OpenPerfMon) and produces its first record: 0, -1
// when there is no record, or a failure status.
int OpenPerfSource(MonInfo* info, void* record, uint32_t capacity);

// Produces the next record (ReadPerfMon): 0, -1 at the end of the pass, or a
// failure status. A run that names an Input File reads no counters: it ends at once.
int ReadPerfSource(MonInfo* info, void* record, uint32_t capacity);
