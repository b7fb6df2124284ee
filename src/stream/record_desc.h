// Descriptors of every record type, generated from the record tables: the one
// place the generic initialiser, converter, printer, headings and Java mapping
// learn a type's fields from.
#pragma once
#include <cstddef>
#include <cstdint>

#include "stream/record.h"

// One field of a record structure.
struct FieldDesc {
  const char* name;     // field name (the DB2 monitor element name for DB2 records)
  uint16_t offset;      // byte offset from the start of the record
  StorageKind storage;  // how the field is held
  ColumnKind column;    // how the line printer writes it
  uint32_t element;     // element id the stream converter fills it from (0: none)
};

// One record type.
struct RecordDesc {
  uint32_t type;             // record type id
  const char* structName;    // "dxm_appl", ...
  bool hasHeader;            // false only for the bare switch entry (type 38)
  uint8_t untouchedLeading;  // leading fields whose marks the initialiser keeps
  uint16_t fixedSize;        // sizeof the structure: where the string area starts
  uint16_t statusOffset;     // offset of the status array (one mark per field)
  uint16_t fieldCount;
  const FieldDesc* fields;   // fieldCount entries, in record order
  uint16_t textFieldCount;   // fields of storage STRING (0: no string area needed)
};

// The descriptor of a record type, or nullptr when the type has no structure.
const RecordDesc* FindRecordDesc(uint32_t type);

// Every record type with a structure, in table order.
const RecordDesc* AllRecordDescs(int* count);

// Position of `desc` in AllRecordDescs(), or -1 for a descriptor from elsewhere.
int RecordDescIndex(const RecordDesc& desc);

// Limits of the record tables, computed from them.
namespace record_table_limits {
#define RECORD(TYPE, NAME, HDR, KEEP, DESC, ABBREV, PROPS, HEALTH) sizeof(NAME),
constexpr size_t kFixedSizes[] = {
#include "stream/record_tables.def"
};
#define RECORD(TYPE, NAME, HDR, KEEP, DESC, ABBREV, PROPS, HEALTH) \
  static_cast<size_t>(NAME##_field::kCount),
constexpr size_t kFieldCounts[] = {
#include "stream/record_tables.def"
};
template <size_t N>
constexpr size_t Largest(const size_t (&values)[N]) {
  size_t largest = 0;
  for (size_t v : values) largest = v > largest ? v : largest;
  return largest;
}
}  // namespace record_table_limits

// Number of record types with a structure.
constexpr int kRecordStructCount =
    static_cast<int>(sizeof record_table_limits::kFixedSizes / sizeof(size_t));
// The largest fixed part of any record type (where its string area starts).
constexpr size_t kLargestFixedPart = record_table_limits::Largest(record_table_limits::kFixedSizes);
// The most fields any record type has.
constexpr size_t kMostRecordFields = record_table_limits::Largest(record_table_limits::kFieldCounts);
static_assert(kLargestFixedPart <= UINT16_MAX && kMostRecordFields <= UINT16_MAX,
              "record descriptors hold sizes and field counts in 16 bits");
