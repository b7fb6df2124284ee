// The snapshot source (kinds 2 and 3): DB2 snapshots and health snapshots,
// counter resets and monitor switch requests, and snapshots read back from a
// snapshot file (Configuration File option).
#pragma once
#include <memory>

#include "acquire/mon_info.h"
#include "acquire/record_source.h"

class SnapshotSource : public RecordSource {
 public:
  explicit SnapshotSource(MonInfo* info) : info_(info) {}
  // OpenSnapMon, then SnapHdrRead: the snapshot's first record, the end (a
  // command, an empty file) or a failure.
  SourceStep Open(RecordSpan room) override;
  // SnapRecReadV6. A snapshot of a server below monitor version 5 has no
  // reader for its later records: it ends there.
  SourceStep Next(RecordSpan room) override;

 private:
  MonInfo* info_;
};

// The source table's factory of the snapshot source.
std::unique_ptr<RecordSource> MakeSnapshotSource(MonInfo* info);
