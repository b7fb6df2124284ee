// Source dispatch: the seam between the main run and the source readers.
//
// The main run calls, per run:
//   InitMonInfo(&g_monInfo)      (first run of the process only; mon_info.h)
//   rec = OpenMon(&g_monInfo)    opens the source, produces the first record
//   while rec is a record: print it; rec = ReadMon(&g_monInfo)
//
// What OpenMon and ReadMon hand back:
//   - the output record buffer, holding a record a reader completed: print it
//     and pass it on;
//   - MonEnd() (all bits set): the source has ended cleanly; the run's status
//     is 0 (OpenMon: the source had no record at all);
//   - nullptr: the run failed. The failure has been reported and
//     info->failStatus holds the reader's non-zero status (12 no memory,
//     8 source kind without a reader, 4 source error, ...). Nothing is in the
//     buffer to print; the main run ends with a non-zero status.
// A record a reader failed to produce is never handed back. ReadMon skips a
// failed record when the source moved on (info->sourceProgress changed) and
// reads the next one; when the reader fails again without the source moving
// on, ReadMon ends the run (nullptr) instead of looping. ReadMon reads only a
// source that OpenMon opened and that has not ended or failed since; called
// otherwise it reports an error and returns nullptr.
//
// Source readers plug in by kind through the table of SourceReader entries
// (source_table.cpp). A reader:
//   - writes one record at the start of the record buffer it is given
//     (InitRecord, then its converter), never past `capacity` bytes;
//   - returns 0 when a record is complete, -1 when the source has ended,
//     any other value after reporting a failure;
//   - adds to info->sourceProgress whenever it consumes input, so that a
//     failure on one input record is skipped rather than ending the run;
//   - never does the per-record bookkeeping itself: the dispatcher counts
//     every record a reader completes (CountRecord).
// A kind whose table entry has no functions ends the run with an error that
// names the kind. Snapshot and health snapshot readers (kinds 2 and 3) go
// into the table as
//   {"snapshot", OpenSnapSource, ReadSnapSource}
// where OpenSnapSource runs OpenSnapMon and SnapHdrRead, and ReadSnapSource
// runs SnapRecReadV6 (returning -1 for a server below version 5, which has no
// reader for the records after the first).
#pragma once
#include <cstdint>

#include "acquire/mon_info.h"
#include "acquire/record_source.h"

// Open or read function of one source kind: writes a record into `record`
// (`capacity` usable bytes); 0 record complete, -1 end of source, else failure.
using SourceFn = int (*)(MonInfo* info, void* record, uint32_t capacity);

// The reader of one source kind.
struct SourceReader {
  const char* name;  // what the kind is called in messages ("snapshot")
  SourceFn open;     // opens the source and produces its first record; nullptr: not built
  SourceFn read;     // produces the next record; nullptr: not built
};

// The readers of every source kind, indexed by SourceKind.
struct SourceTable {
  SourceReader readers[kSourceKindCount];
};

// The process-wide reader table (source_table.cpp). Tests put fake readers in it.
extern SourceTable g_sourceTable;

// Name of a source kind for messages ("source kind 9" style names are not
// needed: an out-of-range kind is "unknown").
const char* SourceKindName(int32_t kind);

// The pointer value OpenMon and ReadMon return at the end of the source.
inline void* MonEnd() { return reinterpret_cast<void*>(~uintptr_t{0}); }

// Smallest output record buffer: the largest fixed part of any record type
// plus the whole string area a record may use, so a record always fits
// whatever Memory Size the run asked for.
uint32_t MinRecordBufferSize();

// Makes sure the output record buffer holds at least `wanted` bytes (and at
// least MinRecordBufferSize()): allocates it zeroed on first use, replaces it
// by a larger zeroed one when a later run needs more. 0, or 12 after
// reporting "malloc(%d) failed".
int EnsureRecordBuffer(MonInfo* info, uint32_t wanted);

// Opens the run's source and produces the first record (see above).
void* OpenMon(MonInfo* info);

// Produces the next record in the same buffer (see above). Also keeps the
// first Database Header, Start Monitor and Connection Header records and
// warns when they arrive out of their expected order.
void* ReadMon(MonInfo* info);

// One read from the run's reader into `record`: 0 a record is there (and has
// been counted); -1 end of source; any other value the reader's failure status.
int MonRecRead(MonInfo* info, void* record);

// A private copy of `record`, whose length is its first word. `capacity` is
// the number of bytes readable from `record`: a length word below the record
// header or beyond it is refused. On failure an error naming `routine` is
// reported and the copy is empty.
RecordCopy dxMemcpy(uint32_t capacity, const void* record, const char* routine);

// The run's source as the run loop reads it: the reader of the run's source
// kind behind the dispatch above (the output record buffer as its room, every
// completed record counted, failed records skipped while the source moves on,
// the kept header copies). Open gives the first record, Next each further
// one; a step that is not a record ends the run.
class SourceDispatch : public RecordFeed {
 public:
  explicit SourceDispatch(MonInfo* info) : info_(info) {}
  SourceStep Open() override;
  SourceStep Next() override;
  // A failure that did not stop the source (see MonInfo::deferredStatus).
  int DeferredStatus() const override { return info_->deferredStatus; }

 private:
  SourceStep StepOf(void* record) const;
  MonInfo* info_;
};
