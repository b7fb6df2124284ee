// The nesting of record types in a monitor stream: the NESTED_IN rows of the
// record tables.
#pragma once
#include <cstdint>

// Whether a group of record type `parent` can hold a record of type `child`.
bool RecordNestsIn(uint32_t child, uint32_t parent);

// Whether a record of `type` stands at the top of its stream (no type holds it).
bool RecordStandsAtTop(uint32_t type);
