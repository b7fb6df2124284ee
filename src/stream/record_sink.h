// A receiver of finished records. The run loop hands every record a source
// completes to the sink installed for the call, with the record's descriptor
// and its place in the run; a sink replaces the delimited-text output for
// that call (a metrics sink, for instance, turns records into samples).
#pragma once
#include <cstdint>

#include "stream/record_desc.h"
#include "stream/record_span.h"

// Where a record stands in its run.
struct RecordPlace {
  int32_t number = 0;  // record counter of the run (1 for the first record)
  uint32_t type = 0;   // record type id
};

class RecordSink {
 public:
  virtual ~RecordSink() = default;
  // Takes one finished record, valid only during the call: `record` spans its
  // used length. False stops the run with an output failure (the sink has
  // reported why).
  virtual bool Take(const RecordDesc& desc, RecordView record, const RecordPlace& place) = 0;
};
