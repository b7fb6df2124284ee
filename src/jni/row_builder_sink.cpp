#include "jni/row_builder_sink.h"

#include "base/diag.h"
#include "jni/row_builder.h"

bool RowBuilderSink::TakeRecord(const RecordDesc*, RecordView record, const RecordPlace&) {
  if (first_) TraceF(1, "mainline", "StuffJni: %s", rows_ ? "yes" : "no");
  first_ = false;
  // A row that cannot be built is reported by the row builder; the record's
  // line is already written, so the run goes on.
  if (rows_) StuffJni(record, info_);
  return true;
}
