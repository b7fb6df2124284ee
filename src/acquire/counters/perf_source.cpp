// The performance counter source over the counter readers.
#include "acquire/counters/perf_source.h"

#include "acquire/source_options.h"
#include "base/status.h"

SourceStep CounterSource::Open(RecordSpan room) {
  const int rc = OpenPerfMon(setup_);
  if (rc != 0) return ReaderStep(rc, room);
  return Next(room);
}

SourceStep CounterSource::Next(RecordSpan room) {
  // With an Input File named the source takes no sample: its pool is empty.
  if (setup_.options.inputFile[0] != '\0') return SourceStep::End();
  return ReaderStep(ReadPerfMon(setup_.perf, info_, &walk_, room), room);
}

std::unique_ptr<RecordSource> MakeCounterSource(const SourceContext& cx) {
  return NewSource<CounterSource>(*cx.options, cx.info, *cx.perf);
}
