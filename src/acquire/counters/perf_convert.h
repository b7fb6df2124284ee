// Conversion of one group of counters (one record type and instance) into a
// performance record of type 81 to 85.
#pragma once
#include <cstdint>

#include "acquire/counters/perf_state.h"
#include "stream/record_desc.h"
#include "stream/record_span.h"

// Converts the walk's current group, starting with `cib` at the walk's
// position, into `record`: 0 converted, 1 no routine for the record type.
int16_t convertWinmon(RecordSpan record, Cib* cib, PoolWalk* walk);

// The dispatch by record type: 0, or 1 for a type without a converter.
// Without a walk only `cib` itself is converted.
int16_t winin(uint32_t type, RecordSpan record, Cib* cib, PoolWalk* walk = nullptr);

// The converters of the five types: fill `record` from `cib` and the rest of
// its group in the walk (just `cib` without a walk).
void ConvertWinServer(RecordSpan record, Cib* cib, PoolWalk* walk);
void ConvertWinCpu(RecordSpan record, Cib* cib, PoolWalk* walk);
void ConvertWinLogicalDisk(RecordSpan record, Cib* cib, PoolWalk* walk);
void ConvertWinPhysicalDisk(RecordSpan record, Cib* cib, PoolWalk* walk);
void ConvertWinNetif(RecordSpan record, Cib* cib, PoolWalk* walk);

// Accessors on a CIB.
// The machine name without its two leading backslashes ("" without information).
const char* CibMachineName(const Cib* cib);
// The instance name ("" when none).
const char* CibInstanceName(const Cib* cib);
// The value as a 64-bit integer, and as a double.
int64_t CibValueLarge(const Cib* cib);
double CibValueDouble(const Cib* cib);

// Appends `text` with its NUL at the record's end for the string field
// `field` (bounded by the record's room) and returns its offset.
uint16_t appendString(RecordSpan record, const FieldDesc& field, const char* text);
