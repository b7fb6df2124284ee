// Snapshot readers for the source dispatch.
#include "acquire/snap_source.h"

#include "acquire/snap_mon.h"

// The snapshot monitor is opened first, and its header is read into the caller's record only when
// that open returned 0.
int OpenSnapSource(MonInfo* info, void* record, uint32_t capacity) {
  int rc = OpenSnapMon();
  if (rc != 0) return rc;
  return SnapHdrRead(info, RecordSpan(record, capacity));
}

int ReadSnapSource(MonInfo* info, void* record, uint32_t capacity) {
  // Snapshot data below version 5 ends reading with -1 before anything is converted.
  if (info->sourceKind == SRC_SNAPSHOT && info->dataVersion < 5) return -1;
  return SnapRecReadV6(info, RecordSpan(record, capacity));
}
