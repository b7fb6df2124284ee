// The snapshot source over the snapshot readers.
#include "acquire/snapshot/snap_source.h"

#include "acquire/snapshot/snap_mon.h"
#include "base/diag.h"

SourceStep SnapshotSource::Open(RecordSpan room) {
  int rc = OpenSnapMon();
  if (rc == 0) rc = SnapHdrRead(info_, room);
  return ReaderStep(rc, room);
}

SourceStep SnapshotSource::Next(RecordSpan room) {
  if (info_->sourceKind == SRC_SNAPSHOT && info_->dataVersion < 5) {
    ReportWarningF("ReadSnapSource",
                   "Snapshot data version %u is below 5: no record after the first is read",
                   info_->dataVersion);
    return SourceStep::End();
  }
  return ReaderStep(SnapRecReadV6(info_, room), room);
}

std::unique_ptr<RecordSource> MakeSnapshotSource(MonInfo* info) {
  return NewSource<SnapshotSource>(info);
}
