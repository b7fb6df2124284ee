// The row builder's record selection, per-type dispatch and row handling.
// Which types make a row, continue one, are kept as headers or replay a kept
// header are columns of the record tables.
#include "jni/row_builder.h"

#include <cstddef>
#include <cstring>
#include <new>

#include "acquire/mon_info.h"
#include "base/diag.h"
#include "jni/field_mapping.h"
#include "jni/field_setters.h"
#include "jni/java_calls.h"
#include "jni/jni_state.h"
#include "io/time_text.h"
#include "stream/record_catalog.h"
#include "stream/record_desc.h"

namespace {

constexpr const char* kRoutine = "StuffJni";

dxm_header HeaderOf(RecordView record) {
  dxm_header h{};
  if (record.Holds(sizeof h)) std::memcpy(&h, record.data, sizeof h);
  return h;
}

// Allocates the save buffer on first use. Without it the rows of a header
// and the records it heads cannot be built as they should: the call ends
// with the no-memory status (std::bad_alloc, turned into "malloc() failed"
// at the call's boundary) rather than handing the host rows that lack fields.
bool HaveSaveBuffer() {
  if (g_jni.saveBuffer != nullptr) return true;
  g_jni.saveBuffer.reset(new (std::nothrow) unsigned char[kSaveBufferSize]);
  if (g_jni.saveBuffer != nullptr) return true;
  throw std::bad_alloc();
}

// Keeps a copy of `record` in the save buffer; false when it does not fit (reported).
bool SaveRecord(RecordView record, uint32_t size) {
  if (size > kSaveBufferSize || !record.Holds(size)) {
    ReportUnexpectedF(kRoutine, "header size (%d) larger than buffer", static_cast<int>(size));
    return false;
  }
  if (!HaveSaveBuffer()) return false;
  std::memcpy(g_jni.saveBuffer.get(), record.data, size);
  g_jni.savedSize = size;
  return true;
}

// Whether the row of a record of `type` stays open for the record after it:
// the next record continues the row without being kept as a header first.
bool RowContinued(uint32_t type, uint32_t nextType) {
  using namespace record_prop;
  if (!RecordTypeHas(type, JNI_OPEN_ROW)) return false;
  const uint16_t next = RecordTypeProps(nextType);
  return (next & JNI_ROW) != 0 && (next & JNI_NO_ROW) != 0 && (next & JNI_SAVE_FIRST) == 0;
}

}  // namespace

const char* ContextInstanceName() {
  g_jni.idText[0] = '\0';
  if (g_jni.info == nullptr) return g_jni.idText;
  const auto& name = g_jni.info->instanceInfo.server_instance_name;
  static_assert(sizeof name < kIdTextSize, "the instance name fits the text buffer");
  size_t n = 0;
  while (n < sizeof name && name[n] != '\0') ++n;
  std::memcpy(g_jni.idText, name, n);
  g_jni.idText[n] = '\0';
  return g_jni.idText;
}

JniGroup JniGroupOf(uint32_t type) {
  const uint16_t props = RecordTypeProps(type);
  if ((props & (record_prop::JNI_ROW | record_prop::JNI_UNMAPPED)) != 0) return JniGroup::kStuffed;
  if ((props & record_prop::JNI_PASSED) != 0) return JniGroup::kBypassed;
  return JniGroup::kOther;
}

int16_t snsetjni(uint32_t type, RecordView record, int /*unused*/) {
  const RecordDesc* desc = FindRecordDesc(type);
  if (RecordTypeHas(type, record_prop::JNI_UNMAPPED) || desc == nullptr) {
    ReportUnknownType("snsetjni", "snsetjni", type);
    return 1;
  }
  if (!record.Holds(desc->fixedSize)) {
    ReportUnexpectedF("snsetjni", "Record Type (%u) shorter (%u) than its fields (%u)", type,
                      static_cast<unsigned>(record.capacity), static_cast<unsigned>(desc->fixedSize));
    return 1;
  }
  MapRecordFields(*desc, record);
  return 0;
}

int16_t StuffJni(const void* record, MonInfo* info) { return StuffJni(HandedOutRecord(record), info); }

int16_t StuffJni(RecordView record, MonInfo* info) {
  RoutineTrace rt(kRoutine);
  g_jni.record = record;
  g_jni.info = info;
  g_jni.stream = stdout;
  if (info != nullptr) {
    g_jni.recordCount = info->recordCount;
    g_jni.snapSeconds = info->instanceInfo.time_stamp.seconds;
    g_jni.snapMicrosec = static_cast<int32_t>(info->instanceInfo.time_stamp.microsec);
  }
  if (!record.Holds(sizeof(dxm_header))) {
    ReportUnexpectedF(kRoutine, "record too short (%u) for its header",
                      static_cast<unsigned>(record.capacity));
    return rt.Exit(static_cast<int16_t>(1));
  }
  const uint32_t type = HeaderOf(record).type;
  int16_t result = 0;
  switch (JniGroupOf(type)) {
    case JniGroup::kStuffed:
      TraceF(4, kRoutine, "\"JNI stuffing of type %u\"", type);
      result = snsetjni(type, record, 0);
      TraceF(9, kRoutine, "\"JNI set 1 snapshot entry\"");
      break;
    case JniGroup::kBypassed:
      TraceF(4, kRoutine, "\"JNI bypassing of type %u\"", type);
      break;
    case JniGroup::kOther:
      TraceF(4, kRoutine, "\"JNI bypassing of unknown type %u\"", type);
      break;
  }
  return rt.Exit(result);
}

int16_t GetUdbRow(RecordView record) {
  const dxm_header h = HeaderOf(record);
  char typeText[16] = "";
  if (DebugLevel() >= 4) std::snprintf(typeText, sizeof typeText, "%u", h.type);
  TraceF(5, "GetUdbRow", "\"Record type (%s), next type (%d)\"", typeText, static_cast<int>(h.next_type));
  if (RecordTypeHas(h.type, record_prop::JNI_NO_ROW)) {
    TraceF(4, "GetUdbRow", "CreateObject for Type( %s) bypassed at this time", typeText);
  } else if (JavaCallsOn() && !CreateJavaRow(h.type)) {
    return 1;
  }
  if (!HaveSaveBuffer()) return 1;
  if (RecordTypeHas(h.type, record_prop::JNI_SAVE_FIRST)) {
    TraceF(5, "GetUdbRow", "\"Record type (%d) saved (not yet processed) first\"", static_cast<int>(h.type));
    SaveRecord(record, h.size);
    return 1;
  }
  return 0;
}

int16_t AddUdbRow(RecordView record) {
  const dxm_header h = HeaderOf(record);
  char args[16] = "";
  if (DebugLevel() > 0) std::snprintf(args, sizeof args, "%lu", static_cast<unsigned long>(h.type));
  RoutineTrace rt("AddUdbRow", args);
  const uint16_t props = RecordTypeProps(h.type);
  using namespace record_prop;
  // Without calls into Java the name's only use is the setter's trace line.
  if ((props & JNI_ID_NAME) != 0 && (JavaCallsOn() || DebugLevel() >= 6)) {
    SetStringJ(ContextInstanceName(), "id_name");
  }
  if ((props & JNI_REPLAY) != 0) {
    if (g_jni.saveBuffer == nullptr || g_jni.savedSize == 0) {
      ReportUnexpectedF("AddUdbRow", "Record Type (%d) (no saved record)", static_cast<int>(h.type));
      return rt.Exit(static_cast<int16_t>(1));
    }
    const RecordView saved(g_jni.saveBuffer.get(), g_jni.savedSize);
    const RecordView own = g_jni.record;
    g_jni.do2PartHdr = 1;
    StuffJni(saved, g_jni.info);
    g_jni.do2PartHdr = 0;
    g_jni.record = own;
    TraceF(5, "AddUdbRow", "\"Record Type (%d) using Saved type (%d)\"", static_cast<int>(h.type),
           static_cast<int>(HeaderOf(saved).type));
  }
  if ((props & JNI_SAVE_LAST) != 0) {
    TraceF(5, "AddUdbRow", "\"Record type (%d) saved (not yet processed) last\"", static_cast<int>(h.type));
    if (!SaveRecord(record, h.size)) return rt.Exit(static_cast<int16_t>(1));
  }
  if (RowContinued(h.type, h.next_type) || (props & JNI_SAVE_FIRST) != 0) {
    return rt.Exit(static_cast<int16_t>(0));
  }
  // With calls into Java off the time is only traced: formatted only when it is.
  if (JavaCallsOn() && DebugLevel() < 7) {
    SetJavaTime("stats_time", g_jni.snapSeconds, g_jni.snapMicrosec);
  } else if (JavaCallsOn() || DebugLevel() >= 6) {
    FmtTimestamp(g_jni.idText, g_jni.snapSeconds, g_jni.snapMicrosec);
    TraceF(7, "AddUdbRow", "stats_time = %s", g_jni.idText);
    SetStringJ(g_jni.idText, "stats_time");
  }
  if (JavaCallsOn()) AddJavaRow();
  return rt.Exit(static_cast<int16_t>(0));
}
