// Descriptors of every record type, generated from the record tables: the one
// place the generic initialiser, converter, printer, headings and Java mapping
// learn a type's fields from.
#pragma once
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
