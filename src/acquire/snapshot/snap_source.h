// The snapshot source (kinds 2 and 3): DB2 snapshots and health snapshots,
// counter resets and monitor switch requests, and snapshots read back from a
// snapshot file (Configuration File option).
#pragma once
#include <memory>

#include "acquire/mon_info.h"
#include "acquire/record_source.h"
#include "acquire/server/snap_state.h"
#include "acquire/source_context.h"

class SnapshotSource : public RecordSource {
 public:
  // What the run hands the snapshot side: its options, the monitor context,
  // the snapshot state kept between calls and the run's stream walker.
  explicit SnapshotSource(const SnapContext& cx) : cx_(cx) {}
  // OpenSnapMon, then SnapHdrRead: the snapshot's first record, the end (a
  // command, an empty file) or a failure.
  SourceStep Open(RecordSpan room) override;
  // SnapRecReadV6. A snapshot of a server below monitor version 5 has no
  // reader for its later records: it ends there.
  SourceStep Next(RecordSpan room) override;

 private:
  SnapContext cx_;
};

// The source table's factory of the snapshot source.
std::unique_ptr<RecordSource> MakeSnapshotSource(const SourceContext& cx);
