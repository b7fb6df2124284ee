// Value conversions shared by every record type: times, texts and the field trace.
#include <cstring>

#include "base/diag.h"
#include "stream/record_strings.h"
#include "stream/stream_bounds.h"
#include "stream/stream_trace.h"
#include "stream/stream_walker.h"
#include "stream/v6in.h"

namespace {

// The 32-bit value of a time child, when it carries four data bytes.
bool Word(const uint8_t* child, uint32_t* value) {
  if (ReadElemHeader(child).size < sizeof *value) return false;
  std::memcpy(value, child + kElemHeaderSize, sizeof *value);
  return true;
}

}  // namespace

void ReadTime(dxm_time* target, const uint8_t* element) {
  // The element cursor would accept a plain time group without a report or a
  // trace line, so its two words are read directly.
  if (g_diag.debugLevel < 8 && !StreamTracePrints() && ElemInBuffer(element) &&
      ReadPlainTimeGroup(reinterpret_cast<uint8_t*>(target), element)) {
    return;
  }
  const uint32_t size = ReadElemHeader(element).size;
  uint32_t counter = size > UINT32_MAX - kElemHeaderSize ? UINT32_MAX : size + kElemHeaderSize;
  const uint8_t* child = ElemFirst(element, counter);
  if (child == nullptr) return;
  uint32_t v;
  if (ReadElemHeader(child).element == kElemSeconds && Word(child, &v)) target->seconds = v;
  child = ElemNext(child, counter);
  if (child == nullptr) return;
  if (ReadElemHeader(child).element == kElemMicrosec && Word(child, &v)) {
    target->microsec = static_cast<int32_t>(v);
  }
}

void SetString(dxm_string* field, const uint8_t* element) {
  const RecordSpan record = CurrentStream().currentRecord;
  const uintptr_t rec = reinterpret_cast<uintptr_t>(record.data);
  const uintptr_t f = reinterpret_cast<uintptr_t>(field);
  if (record.data == nullptr || f < rec) {
    ReportUnexpected("no current record for the text", "SetString");
    return;
  }
  const ElemHeader h = ReadElemHeader(element);
  AppendText(record, static_cast<size_t>(f - rec),
             reinterpret_cast<const char*>(element + kElemHeaderSize), h.size);
}

void element_trace(const char* name, int id, const uint8_t* element) {
  if (g_diag.debugLevel < 5) return;
  const ElemHeader h = ReadElemHeader(element);
  TraceF(5, "element_trace", "field: %s, element=%d, data( %lu, %hu, %hu", name, id,
         static_cast<unsigned long>(h.size), h.type, h.element);
}
