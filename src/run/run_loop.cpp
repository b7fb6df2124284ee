#include "run/run_loop.h"

#include <cstdio>
#include <cstring>

#include "base/diag.h"
#include "base/status.h"
#include "stream/record_desc.h"

namespace {

// Where `record` stands in the run: the counters already include it.
RecordPlace PlaceOf(const MonInfo& counts, RecordView record) {
  RecordPlace place;
  if (record.Holds(sizeof(dxm_header))) {
    std::memcpy(&place.type, record.data + offsetof(dxm_header, type), sizeof place.type);
  }
  const PrintPosition position = PrintPositionOf(&counts, record.data);
  place.number = position.recordNumber;
  place.typeCount = position.countOfType;
  return place;
}

// The run's closing note after failures that did not stop the source: what
// was lost, how much, and the first cause ("2 records of the event data
// could not be read; first: ..."). A note, not an error: the last error
// posted stays the last cause the source reported.
void ReportDeferredSummary(const DeferredFailure& failure) {
  static const char* const kWhat[kLossKinds][2] = {
      {"record of the event data could not be read", "records of the event data could not be read"},
      {"event file could not be read", "event files could not be read"},
      {"snapshot could not be saved", "snapshots could not be saved"},
  };
  char text[kMsgBufSize];
  size_t used = 0;
  int parts = 0;
  for (int kind = 0; kind < kLossKinds; ++kind) {
    const int32_t n = failure.counts[kind];
    if (n <= 0) continue;
    const int wrote = std::snprintf(text + used, sizeof text - used, "%s%d %s",
                                    parts == 0 ? "" : ", ", static_cast<int>(n),
                                    kWhat[kind][n == 1 ? 0 : 1]);
    if (wrote < 0) return;
    used += static_cast<size_t>(wrote);
    if (used >= sizeof text) used = sizeof text - 1;
    ++parts;
  }
  ReportNoteF("mainline", "%s: %s; first: %s", ProgramName(), parts != 0 ? text : "data was lost",
              failure.firstCause);
}

// The status of a run whose source ended cleanly: a failure if anything was lost.
RunStatus EndStatus(const RecordFeed& source) {
  const DeferredFailure& failure = source.Deferred();
  if (!failure.Any()) return RunStatus::kOk;
  ReportDeferredSummary(failure);
  return RunStatusOfSourceFailure(failure.status);
}

}  // namespace

RunStatus RunRecords(RecordFeed& source, const MonInfo& counts, SinkList sinks) {
  SourceStep step = source.Open();
  TraceF(1, "mainline", "\"Read First Record rc(%d)\"",
         step.status == SourceStatus::kRecord ? 0
         : step.status == SourceStatus::kEnd  ? -1
                                              : kRunFailed);
  while (step.status == SourceStatus::kRecord) {
    const RecordPlace place = PlaceOf(counts, step.record);
    const RecordDesc* desc = FindRecordDesc(place.type);
    for (size_t i = 0; i < sinks.count; ++i) {
      if (!sinks.sinks[i]->TakeRecord(desc, step.record, place)) return RunStatus::kOutputFailed;
    }
    step = source.Next();
  }
  // The source could not be opened, or failed after a record; it has
  // reported why.
  if (step.status == SourceStatus::kFailed) return RunStatusOfSourceFailure(step.failStatus);
  return EndStatus(source);
}
