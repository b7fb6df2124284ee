// The record type catalogue: the printable names and the per-type properties
// of every record type id, as the record tables give them.
#pragma once
#include <cstdint>

// Per-type properties: the properties column of the record tables (see
// record_tables.def for what each one means).
namespace record_prop {
enum : uint16_t {
  HEADING = 1u << 0,
  STREAM_FORM = 1u << 1,
  SQL_ONLY_STMT = 1u << 2,
  EV_DB_HEADER = 1u << 3,
  EV_START = 1u << 4,
  EV_CONN_HEADER = 1u << 5,
  JNI_ROW = 1u << 6,
  JNI_UNMAPPED = 1u << 7,
  JNI_PASSED = 1u << 8,
};
}  // namespace record_prop

// One row of the record tables, structure or not.
struct RecordTypeInfo {
  uint32_t type;
  const char* desc;     // "Application"; nullptr: shown as the type's number
  const char* abbrev;   // "App"; nullptr: shown as the type's number
  uint16_t props;       // record_prop values joined
  uint32_t healthType;  // type of a group of this id in a health-snapshot run; 0: its own
};

// The row of a record type, or nullptr when the tables have none.
const RecordTypeInfo* FindRecordType(uint32_t type);

// Every row, in ascending type order.
const RecordTypeInfo* AllRecordTypes(int* count);

// The properties of a record type; a type without a row has the tables'
// properties of unlisted types.
uint16_t RecordTypeProps(uint32_t type);

// True when the record type has the property `prop` (a record_prop value).
inline bool RecordTypeHas(uint32_t type, uint16_t prop) { return (RecordTypeProps(type) & prop) != 0; }

// The type a group of id `type` becomes in a health-snapshot run.
uint32_t HealthRecordType(uint32_t type);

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
