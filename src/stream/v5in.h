// Conversion of version 5 event records (monitor data versions 1 to 4) and
// of raw configuration records into records: convertV5Rec reads the input's
// 8-byte prefix (length, input type), maps the input type to its record type
// and converts the input through its raw layout (raw_layout.h).
#pragma once
#include <cstddef>
#include <cstdint>

#include "stream/record_span.h"

// Results of convertV5Rec beyond 0 (converted) and 1 (no converter).
constexpr int16_t kV5Short = 2;        // input shorter than its layout: nothing converted
constexpr int16_t kV5TextOutside = 3;  // converted; a text's offset or length left the input
constexpr int16_t kV5NoRoom = 4;       // the record could not be initialised

// The record type of an input type: the layout's record type, or the input
// type itself when no layout has it (5 among them).
uint32_t V5ToRecordType(uint32_t inputType);

// The input type of an input whose first eight bytes are readable: 16 (the
// event log header) when the first word is 0 or all bits set, else the second word.
uint32_t V5InputType(const uint8_t* input);

// Converts `input` (`length` readable bytes, in this machine's byte order)
// into `record` for monitor data version `dataVersion`: 0 converted; 1 no
// converter for the input type (a line on standard error and a dump of the
// input's first 256 bytes); kV5Short, kV5TextOutside or kV5NoRoom as above
// (the caller reports them, naming its input). The record's type is always
// the record type, never the input's own number.
int16_t convertV5Rec(RecordSpan record, const void* input, size_t length, uint32_t dataVersion);
