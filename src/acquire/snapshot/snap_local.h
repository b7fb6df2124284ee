// One snapshot-side request against DB2 (or the next snapshot of a file).
#pragma once
#include "acquire/server/snap_state.h"

// Carries out the run's snapshot request into the snapshot buffer:
//   0 a snapshot is in the buffer (and saved to the snapshot file);
//   3 DB2 said the buffer is too small (2 from a snapshot file): grow, call again;
//   -1 a command that produces no records (reset, monitor switches) is done,
//      or the snapshot file has ended;
//   1 nothing was requested; 4 a DB2 error; other values end the run.
// Its trace name is "getSnapshot.local".
int GetSnapshotLocal(const SnapContext& cx);

// The text naming the request in DB2 error reports, e.g. "Snapshot applications ALL".
void SnapSourceText(const SnapContext& cx, char* out, unsigned size);
