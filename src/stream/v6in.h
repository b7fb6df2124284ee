// Conversion of version 6 and later stream groups into records: the dispatch
// v6in, the one table-driven converter behind it, and the value conversions
// shared by every record type.
//
// Configuration records (types 90, 97, 98, 99) have a stream form of the same
// pattern: one element per field, with the element ids of our own listed in
// record_tables.def; numbers and texts use the usual data types, and the one
// floating-point field (dxm_dbm_cfg.cpuspeed) is carried as an 8-byte "blob-ce"
// element holding the machine's double (an integer element is also accepted).
//
// Every routine here takes `element`, a pointer to an element header inside the
// buffer registered with the walker (see stream_walker.h); the data read is
// bounded by the element's own size.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "stream/record.h"
#include "stream/record_desc.h"
#include "stream/record_span.h"
#include "stream/stream_element.h"
#include "stream/stream_walker.h"

// Converts `group` into `record` (already initialised as `type`): 0 when a
// converter exists for the type, 1 otherwise.
int16_t v6in(uint32_t type, RecordSpan record, const uint8_t* group);

// True when v6in has a converter for `type`.
bool V6HasConverter(uint32_t type);

// True when `record` (initialised as `type` by ConvHdrTodx) can take a group
// in the one walk of ConvertInOneWalk: the type has a converter and the
// record room for it, so initialising and converting it report nothing
// before the walk is under way.
bool OneWalkFits(uint32_t type, RecordSpan record);

// v6in and getLenToNextSnapHdr in one walk over the children of `group`, a
// record-starting group of a collected stream (`length` bytes from it to the
// end of the stream): converts the group into `record` and returns the bytes
// from it to the next record-starting group, with the same records, reports
// and results as the splitter followed by the converter. Only for a group
// ReadStream has checked: no trace line would print, the group and its first
// child lie in the stream and in the buffer, and OneWalkFits holds.
int32_t ConvertInOneWalk(uint32_t type, RecordSpan record, const uint8_t* group, uint32_t length);

// Walks the direct children of `group` and fills the fields of `desc` that
// they feed (the converter of every record type). The walk follows the
// type's conversion plan, made once per type: a child in record order finds
// its field by one compare with the step expected next.
void ConvertGroup(const RecordDesc& desc, RecordSpan record, const uint8_t* group);

// ConvertGroup and ConvertInOneWalk finding every child's field by its
// element id alone: the reference the conversion plans are held to.
void ConvertGroupByLookup(const RecordDesc& desc, RecordSpan record, const uint8_t* group);
int32_t ConvertInOneWalkByLookup(uint32_t type, RecordSpan record, const uint8_t* group, uint32_t length);

// Number conversions by the element's data type; an element of another type,
// or with fewer data bytes than its type's width, yields 0.
int16_t setNum_sqlint16(const uint8_t* element);
// Unsigned 16-bit conversion.
uint16_t setNum_sqluint16(const uint8_t* element);
// Signed 32-bit conversion (64-bit values above the range saturate).
int32_t setNum_sqlint32(const uint8_t* element);
// Unsigned 32-bit conversion (64-bit values above the range saturate).
uint32_t setNum_sqluint32(const uint8_t* element);
// Signed 64-bit conversion.
int64_t setNum_sqlint64(const uint8_t* element);
// Unsigned 64-bit conversion.
uint64_t setNum_sqluint64(const uint8_t* element);

// Reads a time group (children 300 seconds, 301 microseconds, by position) into target.
void ReadTime(dxm_time* target, const uint8_t* element);

// A time group as DB2 writes it: the group header and two children (seconds,
// microseconds) of four data bytes each.
constexpr uint32_t kTimeChildSize = kElemHeaderSize + 4;
constexpr uint32_t kPlainTimeSize = 2 * kTimeChildSize;

// ReadTime's common case, for a caller that knows the group lies in the buffer
// and that no trace line would be written: when the group is such a plain
// time group that the element cursor would accept, copies the words of the
// children whose ids say so into the time field at `at` and returns true;
// otherwise copies nothing and returns false.
inline bool ReadPlainTimeGroup(uint8_t* at, const uint8_t* group) {
  const ElemHeader h = ReadElemHeader(group);
  if (h.type != kTypeGroup || h.size < kPlainTimeSize) return false;
  const StreamCursor& cursor = CurrentStream();
  if (cursor.collected && h.size > cursor.remaining) return false;  // ElemFirst refuses it
  const uint8_t* seconds = group + kElemHeaderSize;
  const uint8_t* microsec = seconds + kTimeChildSize;
  if (ReadElemHeader(seconds).size != 4 || ReadElemHeader(microsec).size != 4) return false;
  if (ReadElemHeader(seconds).element == kElemSeconds) {
    std::memcpy(at + offsetof(dxm_time, seconds), seconds + kElemHeaderSize, 4);
  }
  if (ReadElemHeader(microsec).element == kElemMicrosec) {
    std::memcpy(at + offsetof(dxm_time, microsec), microsec + kElemHeaderSize, 4);
  }
  return true;
}

// Appends the element's data to the string area of the record being converted
// (the walker's current record) and stores its offset in *field.
void SetString(dxm_string* field, const uint8_t* element);

// Trace line (level 5) naming the field an element is converted into.
void element_trace(const char* name, int id, const uint8_t* element);

// Reads a switch list group (element 21) into target.
void ReadSwitchList(dxm_switch_list* target, const uint8_t* element);

// Reads one switch entry group (22-27, 38) into entry.
void ReadSwitch(dxm_switch_entry* entry, const uint8_t* group);

// Reads an sqlca group (element 576) into target.
void ReadSqlca(sqlca* target, const uint8_t* element);
