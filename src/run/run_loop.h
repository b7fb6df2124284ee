// The run loop: for each record of the run's source, for each sink of the call.
#pragma once
#include <cstddef>
#include <cstdint>

#include "acquire/mon_info.h"
#include "acquire/record_source.h"
#include "base/status.h"
#include "stream/record_sink.h"

// The sinks of one call, in the order each record reaches them.
struct SinkList {
  RecordSink* const* sinks = nullptr;
  size_t count = 0;
};

// Opens `source` and hands every record it produces, with its descriptor and
// its place (taken from the record counters of `counts` after the record was
// counted), to every sink in order. Returns kOk when the source ended cleanly
// and nothing failed on the way; the source's failure converted
// (RunStatusOfSourceFailure: kFailed, or kNoMemory) when it failed, could
// not be opened, or ended after failures that did not stop it (then with a
// closing note naming the losses and the first cause); kOutputFailed when a
// sink refused a record (the run stops there).
RunStatus RunRecords(RecordFeed& source, const MonInfo& counts, SinkList sinks);
