// Conversion of a raw configuration record (types 90 to 93, 97 to 99) into
// the record of the same type.
#pragma once
#include <cstddef>
#include <cstdint>

#include "stream/record_span.h"

// Initialises `record` (with its room) as a record of the raw record's type and converts the
// raw record into it. `length` is the number of bytes readable at `raw`; a
// raw record that is not whole (its length word, its type's length and
// `length` disagree) is refused. 0 converted, 1 refused (reported).
int16_t ConvertRawCfg(RecordSpan record, const unsigned char* raw, size_t length);
