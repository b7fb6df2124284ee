// The record type catalogue: printable names of every record type id.
#pragma once
#include <cstdint>

// The description of a record type ("Application"), or its number ("%u").
// A number is formatted into one static text shared with RecordTypeAbbrev and
// V5TypeLabel, which the next such call overwrites.
const char* RecordTypeDesc(uint32_t type);

// The abbreviation of a record type ("App", "DB "), or its number in the shared
// static text.
const char* RecordTypeAbbrev(uint32_t type);

// The label of a version 5 event index 1 to 15 ("DB ", "Con", ...), or the
// index as its number in the shared static text.
const char* V5TypeLabel(uint32_t index);
