// The line printer as a record sink: each record becomes its data line (with
// its heading line when one is due) in the output file.
#pragma once
#include <cstdio>

#include "stream/record_sink.h"

class LinePrinterSink : public RecordSink {
 public:
  explicit LinePrinterSink(FILE* out) : out_(out) {}
  // Prints every record, described or not (a type without a printer still
  // gets its line start); false once the output has failed.
  bool TakeRecord(const RecordDesc* desc, RecordView record, const RecordPlace& place) override;
  bool Take(const RecordDesc& desc, RecordView record, const RecordPlace& place) override {
    return TakeRecord(&desc, record, place);
  }

 private:
  FILE* out_;
};
