// The row builder's record selection and per-type dispatch.
#include "jni/row_builder.h"

#include <cstdio>
#include <cstring>

#include "base/diag.h"

namespace {

// Types dispatched to a field mapping.
constexpr uint32_t kStuffedTypes[] = {1,  2,  3,  4,  5,  6,  7,  8,  12, 13, 15, 17,
                                      18, 28, 29, 33, 34, 35, 36, 37, 97, 98, 99};
// Types known to the row builder and passed over.
constexpr uint32_t kBypassedTypes[] = {9,  10, 11, 14, 16, 19, 20, 30, 31, 32, 38,
                                       39, 40, 41, 42, 43, 44, 45, 46, 47, 48};
// Stuffed types that have no field mapping.
constexpr uint32_t kUnmappedTypes[] = {3, 35, 36, 37};

template <size_t N>
bool Contains(const uint32_t (&set)[N], uint32_t type) {
  for (uint32_t t : set) {
    if (t == type) return true;
  }
  return false;
}

}  // namespace

JniGroup JniGroupOf(uint32_t type) {
  if (Contains(kStuffedTypes, type)) return JniGroup::kStuffed;
  if (Contains(kBypassedTypes, type)) return JniGroup::kBypassed;
  return JniGroup::kOther;
}

int16_t snsetjni(uint32_t type, const void* /*record*/, int /*unused*/) {
  if (Contains(kUnmappedTypes, type)) {
    ReportUnknownType("snsetjni", "snsetjni", type);
    return 1;
  }
  // With calls into Java off, a mapping sets no field: nothing to do.
  return 0;
}

int16_t StuffJni(const void* record, MonInfo* /*info*/) {
  RoutineTrace rt("StuffJni");
  uint32_t type = 0;
  std::memcpy(&type, static_cast<const unsigned char*>(record) + sizeof(uint32_t), sizeof type);
  int16_t result = 0;
  switch (JniGroupOf(type)) {
    case JniGroup::kStuffed:
      TraceF(4, "StuffJni", "\"JNI stuffing of type %u\"", type);
      result = snsetjni(type, record, 0);
      TraceF(9, "StuffJni", "\"JNI set 1 snapshot entry\"");
      break;
    case JniGroup::kBypassed:
      TraceF(4, "StuffJni", "\"JNI bypassing of type %u\"", type);
      break;
    case JniGroup::kOther:
      TraceF(4, "StuffJni", "\"JNI bypassing of unknown type %u\"", type);
      break;
  }
  return rt.Exit(result);
}
