// Number conversions: an element of any integer data type into a field of a
// given width, by the element's data type and never past its data.
#include <cstring>
#include <limits>
#include <type_traits>

#include "base/diag.h"
#include "stream/stream_element.h"
#include "stream/v6in.h"

namespace {

// An element's value widened to 64 bits (sign-extended for signed types).
struct Loaded {
  bool ok;         // false: the data type is not a 16/32/64-bit integer, or the data are short
  uint16_t type;   // the element's data type
  uint64_t bits;   // the widened value
};

template <typename T>
bool Take(const uint8_t* element, uint32_t size, uint64_t* bits) {
  if (size < sizeof(T)) return false;  // a short element is never read past its data
  T v;
  std::memcpy(&v, element + kElemHeaderSize, sizeof v);
  *bits = static_cast<uint64_t>(static_cast<std::conditional_t<std::is_signed<T>::value, int64_t, uint64_t>>(v));
  return true;
}

// Loads the value of `element`; reports at level 3 when it cannot be converted for `target`.
Loaded Load(const uint8_t* element, const char* routine, const char* target) {
  const ElemHeader h = ReadElemHeader(element);
  Loaded r{false, h.type, 0};
  switch (h.type) {
    case kTypeInt16: r.ok = Take<int16_t>(element, h.size, &r.bits); break;
    case kTypeUint16: r.ok = Take<uint16_t>(element, h.size, &r.bits); break;
    case kTypeInt32: r.ok = Take<int32_t>(element, h.size, &r.bits); break;
    case kTypeUint32: r.ok = Take<uint32_t>(element, h.size, &r.bits); break;
    case kTypeUint64: r.ok = Take<uint64_t>(element, h.size, &r.bits); break;
    case kTypeInt64: r.ok = Take<int64_t>(element, h.size, &r.bits); break;
    default:
      TraceF(3, routine, "Input type not converted to %s: field (%d), type (%d)", target,
             h.element, h.type);
      return r;
  }
  if (!r.ok) {
    TraceF(3, routine, "Input size not converted to %s: field (%d), type (%d), size (%lu)",
           target, h.element, h.type, static_cast<unsigned long>(h.size));
    r.bits = 0;
  }
  return r;
}

// A 64-bit source value narrowed to 32 bits: the low 32 bits of a negative
// signed value, `max` for a value above it, else the value.
uint64_t Narrow64(const Loaded& v, uint64_t max) {
  if (v.type == kTypeUint64) return v.bits > max ? max : v.bits;
  const int64_t s = static_cast<int64_t>(v.bits);
  if (s < 0) return v.bits & 0xFFFFFFFFu;
  return v.bits > max ? max : v.bits;
}

}  // namespace

int16_t setNum_sqlint16(const uint8_t* element) {
  const Loaded v = Load(element, "setNum_sqlint16", "sqlint16");
  return static_cast<int16_t>(static_cast<uint16_t>(v.bits));
}

uint16_t setNum_sqluint16(const uint8_t* element) {
  const Loaded v = Load(element, "setNum_sqluint16", "sqluint16");
  return static_cast<uint16_t>(v.bits);
}

int32_t setNum_sqlint32(const uint8_t* element) {
  const Loaded v = Load(element, "setNum_sqlint32", "sqlint32");
  if (!v.ok) return 0;
  uint64_t bits = v.bits;
  if (v.type == kTypeUint64 || v.type == kTypeInt64) {
    bits = Narrow64(v, static_cast<uint64_t>(std::numeric_limits<int32_t>::max()));
  }
  return static_cast<int32_t>(static_cast<uint32_t>(bits));
}

uint32_t setNum_sqluint32(const uint8_t* element) {
  const Loaded v = Load(element, "setNum_sqluint32", "sqluint32");
  if (!v.ok) return 0;
  uint64_t bits = v.bits;
  if (v.type == kTypeUint64 || v.type == kTypeInt64) {
    bits = Narrow64(v, std::numeric_limits<uint32_t>::max());
  }
  return static_cast<uint32_t>(bits);
}

int64_t setNum_sqlint64(const uint8_t* element) {
  return static_cast<int64_t>(Load(element, "setNum_sqlint64", "sqlint64").bits);
}

uint64_t setNum_sqluint64(const uint8_t* element) {
  return Load(element, "setNum_sqluint64", "sqluint64").bits;
}
