// Typed access to the fields and status marks of a record through its
// descriptors: the one place that turns a field's offset into a read or write.
// Every access copies bytes (no aligned-pointer assumptions about the record).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "stream/record_desc.h"

// Bytes a field of storage kind `k` occupies in a record.
size_t StorageBytes(StorageKind k);

// Whether a value of type T has exactly the width of field `f`.
template <typename T>
bool FieldFits(const FieldDesc& f) {
  return sizeof(T) == StorageBytes(f.storage);
}

// Copies field `f` of the record into `*out`; false (and nothing read) when T
// does not have the field's width.
template <typename T>
bool GetField(const void* record, const FieldDesc& f, T* out) {
  if (record == nullptr || !FieldFits<T>(f)) return false;
  std::memcpy(out, static_cast<const unsigned char*>(record) + f.offset, sizeof(T));
  return true;
}

// Stores `value` into field `f` of the record (the mark is left alone); false
// when T does not have the field's width.
template <typename T>
bool SetField(void* record, const FieldDesc& f, const T& value) {
  if (record == nullptr || !FieldFits<T>(f)) return false;
  std::memcpy(static_cast<unsigned char*>(record) + f.offset, &value, sizeof(T));
  return true;
}

// An integer field of any width and signedness (U8 .. I64, CHAR) as a signed
// 64-bit value (unsigned 64-bit values keep their bits); 0 for other kinds.
int64_t FieldInteger(const void* record, const FieldDesc& f);

// A time or elapsed field; zero for other kinds.
dxm_time FieldTime(const void* record, const FieldDesc& f);

// The status mark of field number `index` of a record of type `desc`
// ('\0' for an index outside the record).
char FieldMark(const void* record, const RecordDesc& desc, int index);

// Sets the status mark of field number `index`; false for an index outside the record.
bool SetFieldMark(void* record, const RecordDesc& desc, int index, char mark);

// Whether field number `index` carries a value (its mark is 'u').
inline bool FieldIsSet(const void* record, const RecordDesc& desc, int index) {
  return FieldMark(record, desc, index) == kMarkSet;
}
