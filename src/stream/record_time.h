// The time a record stands for, for the hourly record statistics: its own
// event or snapshot time where its type has one.
#pragma once
#include "stream/record.h"

// Sets *time to the record's own time: the first of its TIME fields in the
// order of the list in record_time.cpp, when it holds a value (marked set,
// seconds not 0).
// False when the record has none (the caller then uses the time it was read).
bool RecordOwnTime(const void* record, dxm_time* time);
