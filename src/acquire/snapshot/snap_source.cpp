// Snapshot readers for the source dispatch.
#include "acquire/snapshot/snap_source.h"

#include "acquire/snapshot/snap_mon.h"
#include "base/diag.h"

int OpenSnapSource(MonInfo* info, void* record, uint32_t capacity) {
  int rc = OpenSnapMon();
  if (rc != 0) return rc;
  return SnapHdrRead(info, RecordSpan(record, capacity));
}

int ReadSnapSource(MonInfo* info, void* record, uint32_t capacity) {
  if (info->sourceKind == SRC_SNAPSHOT && info->dataVersion < 5) {
    ReportWarningF("ReadSnapSource",
                   "Snapshot data version %u is below 5: no record after the first is read",
                   info->dataVersion);
    return -1;
  }
  return SnapRecReadV6(info, RecordSpan(record, capacity));
}
