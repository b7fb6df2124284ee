// The row builder's record selection and per-type dispatch.
#include "jni/row_builder.h"

#include <cstdio>
#include <cstring>

#include "base/diag.h"
#include "stream/record_catalog.h"

// Which types the row builder stuffs, passes over or has no mapping for is a
// column of the record tables.
JniGroup JniGroupOf(uint32_t type) {
  const uint16_t props = RecordTypeProps(type);
  if ((props & (record_prop::JNI_ROW | record_prop::JNI_UNMAPPED)) != 0) return JniGroup::kStuffed;
  if ((props & record_prop::JNI_PASSED) != 0) return JniGroup::kBypassed;
  return JniGroup::kOther;
}

int16_t snsetjni(uint32_t type, const void* /*record*/, int /*unused*/) {
  if (RecordTypeHas(type, record_prop::JNI_UNMAPPED)) {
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
