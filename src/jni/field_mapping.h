// The field mapping of every record type the row builder fills: one routine
// driven by the record descriptors. Each field is set under its own name with
// the setter its storage kind calls for; the fields listed in
// stream/jni_unmapped_fields.def are left out, and one-byte fields are
// written to standard output instead of set.
#pragma once
#include <cstdint>

#include "stream/record_desc.h"
#include "stream/record_span.h"

// How the mapping treats one field.
enum class JniFieldUse : uint8_t {
  kString, kLong, kInt, kShort, kTimestamp, kSwitches, kStdout, kNotMapped
};

// The treatment of field `f` of a record of type `desc`.
JniFieldUse JniFieldUseOf(const RecordDesc& desc, const FieldDesc& f);

// Sets the fields of `record` (of type `desc`, whose room holds its fixed
// part) into the current row: the common identification fields and a new row
// unless a saved header is being replayed, the header words, the record's
// fields in record order, and the row's completion. 0, or the result of
// GetUdbRow/AddUdbRow.
int16_t MapRecordFields(const RecordDesc& desc, RecordView record);
