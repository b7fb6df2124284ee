// A record sink writing each record as a labelled block, in the manner of
// DB2's own snapshot output ("Lock waits = 9051"): a title line naming the
// record type and number, one line per column, a blank line after.
#pragma once
#include <cstdio>
#include <string>

#include "stream/record_sink.h"

class TextSink : public RecordSink {
 public:
  explicit TextSink(FILE* stream) : out_(stream) {}
  bool Take(const RecordDesc& desc, RecordView record, const RecordPlace& place) override;

 private:
  FILE* out_;
  std::string block_;
};

// The label of a column: its element name in words with a capital first
// letter ("lock_waits" becomes "Lock waits").
std::string ColumnLabel(const char* name);
