// The time a record stands for, for the hourly record statistics: its own
// event or snapshot time where its type has one.
#pragma once
#include "stream/record.h"

// Sets *time to the record's own time: the first of its TIME fields named in
// the list of record_time.cpp that holds a value (marked set, seconds not 0).
// False when the record has none (the caller then uses the time it was read).
bool RecordOwnTime(const void* record, dxm_time* time);
