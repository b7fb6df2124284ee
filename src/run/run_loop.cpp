#include "run/run_loop.h"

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

}  // namespace

int16_t RunRecords(RecordFeed& source, const MonInfo& counts, SinkList sinks) {
  SourceStep step = source.Open();
  int16_t status = 0;
  if (step.status == SourceStatus::kFailed) {
    status = kRunFailed;
  } else if (step.status == SourceStatus::kEnd) {
    status = -1;
  }
  TraceF(1, "mainline", "\"Read First Record rc(%d)\"", status);
  if (status == -1) return source.DeferredStatus() != 0 ? kRunFailed : 0;
  if (status != 0) return status;

  while (step.status == SourceStatus::kRecord) {
    const RecordPlace place = PlaceOf(counts, step.record);
    const RecordDesc* desc = FindRecordDesc(place.type);
    for (size_t i = 0; i < sinks.count; ++i) {
      if (!sinks.sinks[i]->TakeRecord(desc, step.record, place)) return kRunOutputFailed;
    }
    step = source.Next();
  }
  // The source failed after its first record; it has reported why.
  if (step.status == SourceStatus::kFailed) return kRunFailed;
  return source.DeferredStatus() != 0 ? kRunFailed : 0;
}
