// A source of records: something that reads one kind of monitor input
// (a snapshot, a snapshot file, event files, the event pipe, configuration,
// the database directory, alert settings, counters) and writes each record it
// completes into the room the run hands it.
#pragma once
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "acquire/mon_info.h"
#include "base/diag.h"
#include "base/status.h"
#include "stream/record_span.h"

// How a step of a source ended.
enum class SourceStatus : uint8_t {
  kRecord,  // a record is in the room
  kEnd,     // the source has no more records; the run ends cleanly
  kFailed,  // the source failed and has reported why; the run ends with failStatus
};

// What one step of a source produced.
struct SourceStep {
  SourceStatus status = SourceStatus::kEnd;
  // kRecord: the record at the start of the room, spanning exactly its used
  // length (its length word, checked against the room).
  RecordView record;
  // kFailed: the reader's failure (no memory, no reader, source error, ...).
  ReadStatus failStatus = ReadStatus::kOk;

  static SourceStep Record(RecordView record) {
    SourceStep step;
    step.status = SourceStatus::kRecord;
    step.record = record;
    return step;
  }
  static SourceStep End() { return SourceStep(); }
  static SourceStep Failed(ReadStatus status) {
    SourceStep step;
    step.status = SourceStatus::kFailed;
    step.failStatus = status;
    return step;
  }
};

// The step of a reader routine that answers 0 (a record is at the start of
// `room`), -1 (the end of the source) or a failure status. The record spans
// the length its first word gives; the source dispatch checks that length
// against the room before anything reads the record.
inline SourceStep ReaderStep(int status, RecordSpan room) {
  if (status == -1) return SourceStep::End();
  if (status != 0) return SourceStep::Failed(ReadStatusOf(status));
  uint32_t size = 0;
  if (room.Holds(sizeof size)) std::memcpy(&size, room.data, sizeof size);
  // The view's length is the record's own word; the dispatch refuses it
  // unless it lies within the room.
  RecordView record;
  record.data = room.data;
  record.capacity = size;
  return SourceStep::Record(record);
}

class RecordSource {
 public:
  virtual ~RecordSource() = default;
  // Opens the source and writes its first record into `room`.
  virtual SourceStep Open(RecordSpan room) = 0;
  // Writes the next record into `room`. Called only after Open or Next
  // produced a record.
  virtual SourceStep Next(RecordSpan room) = 0;
  // A failure that does not stop the source (a snapshot that could not be
  // saved, damaged event data) is noted in MonInfo::deferredStatus: the run
  // delivers every record, then ends with a failure.
};

// What the run loop reads: the records of the run's source, each already in
// the run's record room and counted. The source dispatch is one; tests feed
// the loop their own.
class RecordFeed {
 public:
  virtual ~RecordFeed() = default;
  virtual SourceStep Open() = 0;
  virtual SourceStep Next() = 0;
  // Failures that did not stop the source: the run delivers every record,
  // then ends with a failure.
  virtual const DeferredFailure& Deferred() const = 0;
};

// A source made for one run (the source table's factories): nullptr, after
// reporting "malloc(N) failed", when there is no memory for it.
template <typename Source, typename... Args>
std::unique_ptr<RecordSource> NewSource(Args&&... args) {
  std::unique_ptr<RecordSource> source(new (std::nothrow) Source(std::forward<Args>(args)...));
  if (source == nullptr) {
    ReportErrorF("OpenMon", "malloc(%u) failed", static_cast<unsigned>(sizeof(Source)));
  }
  return source;
}
