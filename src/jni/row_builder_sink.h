// The Java row builder as a record sink: each record becomes a row of the
// Java host's result (when rows are built for this call).
#pragma once
#include "acquire/mon_info.h"
#include "stream/record_sink.h"

class RowBuilderSink : public RecordSink {
 public:
  // `rows`: a Java host takes rows in this call; otherwise the sink only says
  // so in the trace at the first record and builds nothing.
  RowBuilderSink(bool rows, MonInfo* info) : rows_(rows), info_(info) {}
  bool TakeRecord(const RecordDesc* desc, RecordView record, const RecordPlace& place) override;
  bool Take(const RecordDesc& desc, RecordView record, const RecordPlace& place) override {
    return TakeRecord(&desc, record, place);
  }

 private:
  bool rows_;
  MonInfo* info_;
  bool first_ = true;
};
