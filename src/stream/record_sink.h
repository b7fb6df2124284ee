// A receiver of finished records. The run loop hands every record a source
// completes to each sink of the call in turn, with the record's descriptor
// and its place in the run: the line printer and the Java row builder are
// sinks, and so are the metrics, text and JSON lines outputs of the tools.
#pragma once
#include <cstdint>

#include "stream/record_desc.h"
#include "stream/record_span.h"

// Where a record stands in its run.
// Where a record stands in its run, as the line printer numbers its line and
// decides its heading.
struct PrintPosition {
  int32_t recordNumber = 0;  // the run's record counter
  int32_t countOfType = 0;   // records of its type produced so far, itself included
};

struct RecordPlace {
  int32_t number = 0;  // record counter of the run (1 for the first record)
  uint32_t type = 0;   // record type id
  int32_t typeCount = 0;  // records of its type counted so far, itself included
};

class RecordSink {
 public:
  virtual ~RecordSink() = default;
  // Takes every record of the run; `desc` is null for a type without a
  // descriptor. By default a record whose descriptor has the record header
  // and whose room holds the type's fixed part goes to Take, and any other
  // is passed over. False stops the run with an output failure.
  virtual bool TakeRecord(const RecordDesc* desc, RecordView record, const RecordPlace& place) {
    if (desc == nullptr || !desc->hasHeader || !record.Holds(desc->fixedSize)) return true;
    return Take(*desc, record, place);
  }
  // Takes one finished record, valid only during the call: `record` spans its
  // used length. False stops the run with an output failure (the sink has
  // reported why).
  virtual bool Take(const RecordDesc& desc, RecordView record, const RecordPlace& place) = 0;
  // The source is about to wait for input: a sink that holds output back
  // (in batches) writes it now, so a reader is not kept waiting. False when
  // that failed (reported).
  virtual bool Flush() { return true; }
  // The run's records are all taken (called once the source has ended,
  // whatever the run's status): a sink writes what it holds back and forgets
  // what tied records of this run together. False when that failed (reported).
  virtual bool EndRun() { return Flush(); }
};
