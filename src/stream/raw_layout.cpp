// The one converter of raw fixed-layout records and its layout tables.
#include "stream/raw_layout.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#include "stream/byte_swap.h"
#include "stream/record.h"
#include "stream/record_fields.h"
#include "stream/record_init.h"

namespace {

#define RAW_LAYOUT(INPUT, TYPE, REC, INIT) constexpr RawField REC##_raw[] = {
#define RAW_FIELD(REC, NAME, POS, KIND, WIDTH, SINCE) \
  {POS, WIDTH, RawKind::KIND, SINCE, static_cast<uint16_t>(REC##_field::NAME)},
#define END_RAW_LAYOUT(REC) };
#include "stream/v5_event_layouts.def"
#include "stream/config_layouts.def"
#undef RAW_LAYOUT
#undef RAW_FIELD
#undef END_RAW_LAYOUT

#define RAW_LAYOUT(INPUT, TYPE, REC, INIT) \
  {INPUT, TYPE, #REC, INIT != 0, REC##_raw,  \
   static_cast<uint16_t>(sizeof(REC##_raw) / sizeof(RawField))},
#define RAW_FIELD(REC, NAME, POS, KIND, WIDTH, SINCE)
#define END_RAW_LAYOUT(REC)
const RawLayout kLayouts[] = {
#include "stream/v5_event_layouts.def"
#include "stream/config_layouts.def"
};
#undef RAW_LAYOUT
#undef RAW_FIELD
#undef END_RAW_LAYOUT

constexpr int kLayoutCount = static_cast<int>(sizeof(kLayouts) / sizeof(kLayouts[0]));

// Whether a field is carried by inputs of `dataVersion`.
inline bool Present(const RawField& f, uint32_t dataVersion) { return dataVersion >= f.since; }

// Bytes at a field's position that the field itself occupies.
inline size_t Extent(const RawField& f) {
  return f.kind == RawKind::TEXT_AT ? 2u * f.width : f.width;
}

// Reads an unsigned integer of `width` bytes (1, 2, 4 or 8) in this machine's order.
uint64_t LoadUnsigned(const uint8_t* p, size_t width) {
  switch (width) {
    case 1: return p[0];
    case 2: { uint16_t v; std::memcpy(&v, p, 2); return v; }
    case 4: { uint32_t v; std::memcpy(&v, p, 4); return v; }
    default: { uint64_t v; std::memcpy(&v, p, 8); return v; }
  }
}

// The same value read as signed (sign-extended from its width).
int64_t LoadSigned(const uint8_t* p, size_t width) {
  switch (width) {
    case 1: return static_cast<int8_t>(p[0]);
    case 2: { int16_t v; std::memcpy(&v, p, 2); return v; }
    case 4: { int32_t v; std::memcpy(&v, p, 4); return v; }
    default: { int64_t v; std::memcpy(&v, p, 8); return v; }
  }
}

// Stores an integer into a field of integer type T: a value of the field's
// own width keeps its bits, a narrower one is sign- or zero-extended, a wider
// one saturates at the field's range.
template <typename T>
void StoreInt(void* record, const FieldDesc& fd, bool isSigned, int64_t s, uint64_t u,
              size_t width) {
  T value;
  if (width == sizeof(T)) {
    value = static_cast<T>(u);  // same width: the bits as they are
  } else if (isSigned && s < 0) {
    value = std::numeric_limits<T>::is_signed
                ? static_cast<T>(std::max<int64_t>(s, static_cast<int64_t>(std::numeric_limits<T>::min())))
                : T{0};
  } else {
    const uint64_t v = isSigned ? static_cast<uint64_t>(s) : u;
    value = static_cast<T>(std::min<uint64_t>(v, static_cast<uint64_t>(std::numeric_limits<T>::max())));
  }
  SetField(record, fd, value);
}

// Stores a raw number into the field by the field's storage kind; false when
// the field cannot hold a number.
bool StoreNumber(void* record, const FieldDesc& fd, const RawField& f, const uint8_t* p) {
  if (f.kind == RawKind::F64 || f.kind == RawKind::F32) {
    double d;
    if (f.kind == RawKind::F32) {
      float narrow;
      std::memcpy(&narrow, p, sizeof narrow);
      d = narrow;
    } else {
      std::memcpy(&d, p, sizeof d);
    }
    if (fd.storage == StorageKind::DOUBLE) return SetField(record, fd, d);
    const double clamped = std::isnan(d) ? 0.0 : d;
    const int64_t s = clamped <= -9.2e18 ? std::numeric_limits<int64_t>::min()
                      : clamped >= 9.2e18 ? std::numeric_limits<int64_t>::max()
                                          : static_cast<int64_t>(clamped);
    RawField asInt = f;
    asInt.kind = RawKind::I64;
    asInt.width = 8;
    uint8_t bytes[8];
    std::memcpy(bytes, &s, 8);
    return StoreNumber(record, fd, asInt, bytes);
  }
  const bool isSigned = f.kind == RawKind::I8 || f.kind == RawKind::I16 ||
                        f.kind == RawKind::I32 || f.kind == RawKind::I64;
  const size_t width = f.width;
  const uint64_t u = LoadUnsigned(p, width);
  const int64_t s = LoadSigned(p, width);
  switch (fd.storage) {
    case StorageKind::U8: StoreInt<uint8_t>(record, fd, isSigned, s, u, width); return true;
    case StorageKind::I8: StoreInt<int8_t>(record, fd, isSigned, s, u, width); return true;
    case StorageKind::CHAR: StoreInt<char>(record, fd, isSigned, s, u, width); return true;
    case StorageKind::U16: StoreInt<uint16_t>(record, fd, isSigned, s, u, width); return true;
    case StorageKind::I16: StoreInt<int16_t>(record, fd, isSigned, s, u, width); return true;
    case StorageKind::U32: StoreInt<uint32_t>(record, fd, isSigned, s, u, width); return true;
    case StorageKind::I32: StoreInt<int32_t>(record, fd, isSigned, s, u, width); return true;
    case StorageKind::U64: StoreInt<uint64_t>(record, fd, isSigned, s, u, width); return true;
    case StorageKind::I64: StoreInt<int64_t>(record, fd, isSigned, s, u, width); return true;
    case StorageKind::DOUBLE:
      return SetField(record, fd, isSigned ? static_cast<double>(s) : static_cast<double>(u));
    default: return false;
  }
}

// Copies a TEXT_AT text: false when its offset or length leaves the input.
bool CopyTextAt(void* record, const FieldDesc& fd, const RawField& f, const uint8_t* input,
                size_t length) {
  const size_t len = static_cast<size_t>(LoadUnsigned(input + f.position, f.width));
  const size_t off = static_cast<size_t>(LoadUnsigned(input + f.position + f.width, f.width));
  if (off > length || len > length - off) return false;
  AppendText(record, fd, reinterpret_cast<const char*>(input + off), len);
  return true;
}

}  // namespace

const RawLayout* FindRawLayout(uint32_t inputType) {
  const RawLayout* end = kLayouts + kLayoutCount;
  const RawLayout* it = std::lower_bound(
      kLayouts, end, inputType, [](const RawLayout& l, uint32_t t) { return l.inputType < t; });
  return (it != end && it->inputType == inputType) ? it : nullptr;
}

const RawLayout* AllRawLayouts(int* count) {
  if (count) *count = kLayoutCount;
  return kLayouts;
}

size_t RawLayoutLength(const RawLayout& layout, uint32_t dataVersion) {
  size_t needed = 0;
  for (uint16_t i = 0; i < layout.fieldCount; ++i) {
    const RawField& f = layout.fields[i];
    if (Present(f, dataVersion)) needed = std::max(needed, f.position + Extent(f));
  }
  return needed;
}

AppendStatus CopyTrimmed(void* record, const FieldDesc& field, const char* source, size_t width) {
  return AppendTrimmed(record, field, source, width);
}

RawOutcome ConvertRawRecord(const RawLayout& layout, void* record, const uint8_t* input,
                            size_t length, uint32_t dataVersion) {
  RawOutcome outcome;
  const size_t needed = RawLayoutLength(layout, dataVersion);
  if (input == nullptr || length < needed) {
    outcome.result = RawResult::kShort;
    outcome.needed = needed;
    return outcome;
  }
  const RecordDesc* desc = FindRecordDesc(layout.recordType);
  if (desc == nullptr || record == nullptr ||
      (layout.initialise && InitRecord(record, layout.recordType) != 0)) {
    outcome.result = RawResult::kNoRecord;
    return outcome;
  }
  for (uint16_t i = 0; i < layout.fieldCount; ++i) {
    const RawField& f = layout.fields[i];
    if (!Present(f, dataVersion) || f.field >= desc->fieldCount) continue;
    const FieldDesc& fd = desc->fields[f.field];
    const uint8_t* p = input + f.position;
    bool mark = true;
    switch (f.kind) {
      case RawKind::TIME: {
        if (fd.storage != StorageKind::TIME && fd.storage != StorageKind::ELAPSED) continue;
        dxm_time t{};
        std::memcpy(&t.seconds, p, 4);
        std::memcpy(&t.microsec, p + 4, 4);
        SetField(record, fd, t);
        mark = false;  // a time carries no mark of its own
        break;
      }
      case RawKind::TEXT:
        if (fd.storage != StorageKind::STRING) continue;
        CopyTrimmed(record, fd, reinterpret_cast<const char*>(p), f.width);
        break;
      case RawKind::TEXT_AT:
        if (fd.storage != StorageKind::STRING) continue;
        if (!CopyTextAt(record, fd, f, input, length)) {
          outcome.result = RawResult::kTextOutside;
          outcome.field = f.field;
          continue;
        }
        break;
      case RawKind::SQLCA:
        if (fd.storage != StorageKind::SQLCA || f.width != sizeof(sqlca)) continue;
        std::memcpy(static_cast<unsigned char*>(record) + fd.offset, p, sizeof(sqlca));
        break;
      default:
        if (!StoreNumber(record, fd, f, p)) continue;
        break;
    }
    if (mark) SetFieldMark(record, *desc, f.field, kMarkSet);
  }
  if (desc->hasHeader) {
    const uint32_t type = layout.recordType;
    std::memcpy(static_cast<unsigned char*>(record) + offsetof(dxm_header, type), &type, 4);
  }
  return outcome;
}

void SwapRawFields(const RawLayout& layout, uint8_t* input, size_t length, uint32_t dataVersion) {
  if (input == nullptr) return;
  for (uint16_t i = 0; i < layout.fieldCount; ++i) {
    const RawField& f = layout.fields[i];
    const size_t extent = Extent(f);
    if (!Present(f, dataVersion) || f.position > length || extent > length - f.position) continue;
    uint8_t* p = input + f.position;
    switch (f.kind) {
      case RawKind::TEXT: case RawKind::U8: case RawKind::I8: break;
      case RawKind::TIME: SwapInPlace(p, 4); SwapInPlace(p + 4, 4); break;
      case RawKind::TEXT_AT: SwapInPlace(p, f.width); SwapInPlace(p + f.width, f.width); break;
      case RawKind::SQLCA:
        SwapInPlace(p + offsetof(sqlca, sqlcabc), 4);
        SwapInPlace(p + offsetof(sqlca, sqlcode), 4);
        SwapInPlace(p + offsetof(sqlca, sqlerrml), 2);
        for (int k = 0; k < 6; ++k) SwapInPlace(p + offsetof(sqlca, sqlerrd) + 4 * k, 4);
        break;
      default: SwapInPlace(p, f.width); break;
    }
  }
}
