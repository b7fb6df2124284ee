// The snapshot source over the snapshot readers.
#include "acquire/snapshot/snap_source.h"

#include "acquire/snapshot/snap_mon.h"
#include "base/diag.h"

SourceStep SnapshotSource::Open(RecordSpan room) {
  int rc = OpenSnapMon(cx_);
  // The first record is read only when the open returned 0. ReaderStep then turns the status into
  // the step.
  if (rc == 0) rc = SnapHdrRead(cx_, room);
  return ReaderStep(rc, room);
}

SourceStep SnapshotSource::Next(RecordSpan room) {
  const MonInfo& info = cx_.info;
  // Only the snapshot kind is checked, so health snapshots always go on to SnapRecReadV6.
  if (info.sourceKind == SRC_SNAPSHOT && info.dataVersion < 5) {
    ReportWarningF("ReadSnapSource",
                   "Snapshot data version %u is below 5: no record after the first is read",
                   info.dataVersion);
    return SourceStep::End();
  }
  return ReaderStep(SnapRecReadV6(cx_, room), room);
}

std::unique_ptr<RecordSource> MakeSnapshotSource(const SourceContext& cx) {
  // The context holds references to the run's options, monitor context, state and walker, so these
  // must outlive the source.
  return NewSource<SnapshotSource>(SnapContext{*cx.options, *cx.info, *cx.snap, *cx.stream});
}
