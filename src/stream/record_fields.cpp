/*
 * Reads and writes a record's fields and status marks through its descriptors. Field reads pick a
 * width from the field's storage kind and copy that many bytes from the field's offset. Status
 * marks are single bytes in the status array at statusOffset, one per field, and each access is
 * bounded by fieldCount.
 */
#include "stream/record_fields.h"

size_t StorageBytes(StorageKind k) {
  switch (k) {
    case StorageKind::U8:
    case StorageKind::I8:
    case StorageKind::CHAR:
      return 1;
    case StorageKind::U16:
    case StorageKind::I16:
    case StorageKind::STRING:
      return 2;
    case StorageKind::U32:
    case StorageKind::I32:
      return 4;
    case StorageKind::U64:
    case StorageKind::I64:
    case StorageKind::DOUBLE:
      return 8;
    case StorageKind::TIME:
    case StorageKind::ELAPSED:
      return sizeof(dxm_time);
    case StorageKind::SQLCA:
      return sizeof(sqlca);
    case StorageKind::SWITCHES:
      return sizeof(dxm_switch_list);
  }
  // Reached only for a value outside the listed kinds; since no type has width 0, FieldFits then
  // refuses every T for such a field.
  return 0;
}

namespace {

template <typename T>
int64_t Read(const void* record, const FieldDesc& f) {
  T v;
  std::memcpy(&v, static_cast<const unsigned char*>(record) + f.offset, sizeof v);
  // Widening keeps the sign of the stored type: the byte 0xFF reads as 255 for U8 but as -1 for
  // I8.
  return static_cast<int64_t>(v);
}

}  // namespace

int64_t FieldInteger(const void* record, const FieldDesc& f) {
  if (record == nullptr) return 0;
  switch (f.storage) {
    case StorageKind::U8: return Read<uint8_t>(record, f);
    case StorageKind::I8: return Read<int8_t>(record, f);
    // Whether a CHAR byte above 0x7F comes back negative follows the signedness of the platform's
    // char.
    case StorageKind::CHAR: return Read<char>(record, f);
    case StorageKind::U16: return Read<uint16_t>(record, f);
    case StorageKind::I16: return Read<int16_t>(record, f);
    case StorageKind::U32: return Read<uint32_t>(record, f);
    case StorageKind::I32: return Read<int32_t>(record, f);
    case StorageKind::U64: return Read<uint64_t>(record, f);
    case StorageKind::I64: return Read<int64_t>(record, f);
    // Times, doubles, text offsets, sqlca and switch lists are not integers here, so they give 0
    // rather than their raw bytes.
    default: return 0;
  }
}

dxm_time FieldTime(const void* record, const FieldDesc& f) {
  // Starting from zero makes a null record or a non-time field return a zero time.
  dxm_time t{};
  if (record != nullptr && (f.storage == StorageKind::TIME || f.storage == StorageKind::ELAPSED)) {
    std::memcpy(&t, static_cast<const unsigned char*>(record) + f.offset, sizeof t);
  }
  return t;
}

char FieldMark(const void* record, const RecordDesc& desc, int index) {
  // For a record with 5 fields only indexes 0 to 4 read a byte, the one at statusOffset + index.
  if (record == nullptr || index < 0 || index >= desc.fieldCount) return '\0';
  return static_cast<const char*>(record)[desc.statusOffset + index];
}

bool SetFieldMark(void* record, const RecordDesc& desc, int index, char mark) {
  if (record == nullptr || index < 0 || index >= desc.fieldCount) return false;
  static_cast<char*>(record)[desc.statusOffset + index] = mark;
  return true;
}
