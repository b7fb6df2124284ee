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

// A time group as DB2 writes it: inside the buffer, two children of four
// data bytes each and room for both. The element cursor would accept it
// without a report or a trace line, so its two words are read directly.
bool PlainTime(const uint8_t* element) {
  if (g_diag.debugLevel >= 8 || StreamTracePrints() || !ElemInBuffer(element)) return false;
  const ElemHeader h = ReadElemHeader(element);
  constexpr uint32_t kChild = kElemHeaderSize + 4;
  if (h.type != kTypeGroup || h.size < 2 * kChild || (g_stream.collected && h.size > g_stream.remaining)) {
    return false;
  }
  return ReadElemHeader(element + kElemHeaderSize).size == 4 &&
         ReadElemHeader(element + kElemHeaderSize + kChild).size == 4;
}

}  // namespace

void ReadTime(dxm_time* target, const uint8_t* element) {
  if (PlainTime(element)) {
    const uint8_t* first = element + kElemHeaderSize;
    const uint8_t* second = first + kElemHeaderSize + 4;
    if (ReadElemHeader(first).element == kElemSeconds) std::memcpy(&target->seconds, first + kElemHeaderSize, 4);
    if (ReadElemHeader(second).element == kElemMicrosec) {
      std::memcpy(&target->microsec, second + kElemHeaderSize, 4);
    }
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
  const RecordSpan record = g_stream.currentRecord;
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
