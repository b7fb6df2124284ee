// The snapshot source as the source dispatch sees it (source kinds 2 and 3):
// open, first record, next record.
#pragma once
#include <cstdint>

#include "acquire/mon_info.h"
#include "acquire/server/snap_state.h"
#include "stream/record_span.h"

// Allocates (or keeps) the snapshot buffer and, unless a snapshot file is the
// input, attaches, reads the database configuration and takes the first
// instance snapshot. 0, 4 or 12.
int OpenSnapMon(const SnapContext& cx);

// Attach, database configuration and first snapshot, then the server's
// versions (setDbVersion). 0 or 4.
int initLocalSnapshot(const SnapContext& cx, unsigned char* buffer);

// Takes the run's snapshot (growing the buffer while it is too small) or reads
// the first snapshot of the file, and converts its first group into `record`:
// 0, -1 (no records: a command, or an empty file), 4 or 12.
int SnapHdrRead(const SnapContext& cx, RecordSpan record);

// Converts the next group of the snapshot into `record`, going on to the next
// snapshot of a file: 0, -1 at the end, or a failure status.
int SnapRecReadV6(const SnapContext& cx, RecordSpan record);
