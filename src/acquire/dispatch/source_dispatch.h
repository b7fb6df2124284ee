// Source dispatch: the seam between the main run and the sources.
//
// The main run, per run:
//   InitMonInfo(&session.monInfo, memorySize) (first run of the process only; mon_info.h)
//   SourceDispatch dispatch(sources);  the run's SourceContext (source_context.h)
//   step = dispatch.Open()             opens the run's source, produces the first record
//   while step is a record: hand it on; step = dispatch.Next()
//
// What Open and Next hand back (SourceStep, record_source.h):
//   - kRecord: a record a source completed, at the start of the output
//     record buffer, spanning exactly its length (checked against the buffer);
//   - kEnd: the source has ended cleanly (Open: it had no record at all);
//   - kFailed: the run failed. The failure has been reported and failStatus
//     holds the source's non-zero status (12 no memory, 8 source kind without
//     a source, 4 source error, ...). The main run ends with a non-zero status.
// A record a source failed to produce is never handed back. Next skips a
// failed record when the source moved on (info->sourceProgress changed) and
// reads the next one; when the source fails again without moving on, Next
// ends the run (kFailed) instead of looping. Next reads only a source that
// Open opened and that has not ended or failed since; called otherwise it
// reports an error and fails.
//
// Sources plug in by kind through the table of SourceEntry factories
// (source_table.cpp). The dispatch makes the run's source from its kind's
// factory and owns it for the run. A source (RecordSource):
//   - writes one record at the start of the room it is given (InitRecord,
//     then its converter), never past the room's capacity;
//   - adds to info->sourceProgress whenever it consumes input, so that a
//     failure on one input record is skipped rather than ending the run;
//   - never does the per-record bookkeeping itself: the dispatcher counts
//     every record a source completes (CountRecord).
// A kind whose table entry has no factory ends the run with an error that
// names the kind.
#pragma once
#include <cstdint>
#include <memory>

#include "acquire/mon_info.h"
#include "acquire/record_source.h"
#include "acquire/source_context.h"

// Makes the source of one kind for one run from what the run hands its
// sources (nullptr: no memory for it).
using SourceFactory = std::unique_ptr<RecordSource> (*)(const SourceContext& cx);

// The source of one source kind.
struct SourceEntry {
  const char* name;      // what the kind is called in messages ("snapshot")
  SourceFactory make;    // nullptr: no source of this kind in this build
};

// The sources of every source kind, indexed by SourceKind.
struct SourceTable {
  SourceEntry entries[kSourceKindCount];
};

// The process-wide source table (source_table.cpp). Tests put fake sources in it.
extern SourceTable g_sourceTable;

// Name of a source kind for messages; an out-of-range kind is "unknown".
const char* SourceKindName(int32_t kind);

// Smallest output record buffer: the largest fixed part of any record type
// plus the whole string area a record may use, so a record always fits
// whatever Memory Size the run asked for.
uint32_t MinRecordBufferSize();

// Makes sure the output record buffer holds at least `wanted` bytes (and at
// least MinRecordBufferSize()): allocates it zeroed on first use, replaces it
// by a larger zeroed one when a later run needs more. 0, or 12 after
// reporting "malloc(%d) failed".
int EnsureRecordBuffer(MonInfo* info, uint32_t wanted);

// A private copy of `record`, whose length is its first word. `capacity` is
// the number of bytes readable from `record`: a length word below the record
// header or beyond it is refused. On failure an error naming `routine` is
// reported and the copy is empty.
RecordCopy dxMemcpy(uint32_t capacity, const void* record, const char* routine);

// The run's source as the run loop reads it (see above): the output record
// buffer as its room, every completed record counted, failed records skipped
// while the source moves on, the kept header copies (the first Database
// Header, Start Monitor and Connection Header records, with a warning when
// one arrives out of its expected order; the event log header of an event
// run). Open gives the first record, Next each further one; a step that is
// not a record ends the run. The source lives as long as the dispatch.
class SourceDispatch : public RecordFeed {
 public:
  // `sources.info` is the monitor context the dispatch counts in; the
  // source is made from `sources` (and only `info` is needed when no source
  // is ever made).
  explicit SourceDispatch(const SourceContext& sources) : sources_(sources), info_(sources.info) {}
  SourceDispatch(const SourceDispatch&) = delete;
  SourceDispatch& operator=(const SourceDispatch&) = delete;
  ~SourceDispatch();

  SourceStep Open() override;
  SourceStep Next() override;
  // A failure that did not stop the source (a snapshot that could not be
  // saved, damaged event data): the run delivers every record, then ends
  // with a failure.
  const DeferredFailure& Deferred() const override { return info_->deferred; }

 private:
  // The output record buffer as the source's room.
  RecordSpan Room() const;
  // Checks a record step against the room; counts the record. 0 when it is a
  // record, -1 at the end, else the failure status (reported).
  int Settle(const SourceStep& step, const char* routine);
  // One step of the source's Next (the routine "MonRecRead"): 0, -1 or a failure status.
  int ReadOne();
  // The record at the start of the room, spanning its checked length.
  RecordView HandedOut() const;

  SourceContext sources_;
  MonInfo* info_;
  std::unique_ptr<RecordSource> source_;
  bool open_ = false;  // from a first record of Open until Next reports the end or a failure
};
