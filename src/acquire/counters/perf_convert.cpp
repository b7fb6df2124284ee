// The performance records: one group of counters into one record of type 81
// to 85. Which field a counter fills comes from the record tables (the
// field's element id), so the five converters share one routine.
#include "acquire/counters/perf_convert.h"

#include <cstring>

#include "acquire/counters/perf_mon.h"
#include "base/diag.h"
#include "base/status.h"
#include "stream/record.h"
#include "stream/record_catalog.h"
#include "stream/record_fields.h"
#include "stream/record_init.h"
#include "stream/record_strings.h"

namespace {

// A record type that reaches winin but is not converted (the record stays as it is).
constexpr uint32_t kTypeUnconverted = 114;

// Index of the field of `desc` that element `element` fills; -1 when none.
int FieldOfElement(const RecordDesc& desc, uint32_t element) {
  if (element == 0) return -1;
  for (int i = 0; i < desc.fieldCount; ++i) {
    if (desc.fields[i].element == element) return i;
  }
  return -1;
}

// The value of a counter read again in `format`; false when the layer has no
// value (the field then keeps its status).
bool ReadAgain(Cib* cib, uint32_t format) {
  cib->format = format;
  const PDH_STATUS s = PdhGetFormattedCounterValue(cib->counter, format, nullptr, &cib->value);
  return s == PDH_OK || s == PDH_CALC_NEGATIVE_DENOMINATOR;
}

// The converter every type uses: names from the first CIB, then one value
// field per CIB of the group.
void ConvertGroup(uint32_t type, RecordSpan span, Cib* cib, PoolWalk* walk) {
  void* const record = span.data;
  const RecordDesc* desc = FindRecordDesc(type);
  if (desc == nullptr || desc->fieldCount < 2) return;
  uint32_t size = desc->fixedSize;
  if (cib == nullptr || !span.Holds(size)) return;
  std::memcpy(static_cast<unsigned char*>(record) + offsetof(dxm_header, size), &size, sizeof size);
  SetFieldMark(record, *desc, 0, kMarkUnset);
  for (Cib* c = cib; c != nullptr; c = walk != nullptr ? getNextCIB(walk) : nullptr) {
    if (FieldMark(record, *desc, 0) == kMarkUnset) {
      appendString(span, desc->fields[0], CibMachineName(c));
      SetFieldMark(record, *desc, 0, kMarkSet);
      appendString(span, desc->fields[1], CibInstanceName(c));
      SetFieldMark(record, *desc, 1, kMarkSet);
    }
    const int index = FieldOfElement(*desc, c->element);
    if (index < 0) continue;
    const FieldDesc& f = desc->fields[index];
    if (f.storage == StorageKind::DOUBLE) {
      if (!ReadAgain(c, kCibFormatDouble)) continue;
      SetField(record, f, CibValueDouble(c));
    } else {
      if (!ReadAgain(c, kCibFormatLarge)) continue;
      SetField(record, f, CibValueLarge(c));
    }
    SetFieldMark(record, *desc, index, kMarkSet);
  }
}

using Converter = void (*)(RecordSpan record, Cib* cib, PoolWalk* walk);

struct ConverterEntry {
  uint32_t type;
  Converter convert;  // nullptr: the record is left as it is
};

const ConverterEntry kConverters[] = {
    {81, ConvertWinServer},       {82, ConvertWinCpu},  {83, ConvertWinLogicalDisk},
    {84, ConvertWinPhysicalDisk}, {85, ConvertWinNetif}, {kTypeUnconverted, nullptr},
};

}  // namespace

void ConvertWinServer(RecordSpan record, Cib* cib, PoolWalk* walk) { ConvertGroup(81, record, cib, walk); }
void ConvertWinCpu(RecordSpan record, Cib* cib, PoolWalk* walk) { ConvertGroup(82, record, cib, walk); }
void ConvertWinLogicalDisk(RecordSpan record, Cib* cib, PoolWalk* walk) {
  ConvertGroup(83, record, cib, walk);
}
void ConvertWinPhysicalDisk(RecordSpan record, Cib* cib, PoolWalk* walk) {
  ConvertGroup(84, record, cib, walk);
}
void ConvertWinNetif(RecordSpan record, Cib* cib, PoolWalk* walk) { ConvertGroup(85, record, cib, walk); }

const char* CibMachineName(const Cib* cib) {
  const char* name = cib != nullptr && cib->info != nullptr ? cib->info->szMachineName : nullptr;
  if (name == nullptr) return "";
  return std::strncmp(name, "\\\\", 2) == 0 ? name + 2 : name;
}

const char* CibInstanceName(const Cib* cib) {
  return cib != nullptr && cib->instance != nullptr ? cib->instance : "";
}

int64_t CibValueLarge(const Cib* cib) { return cib->value.largeValue; }

double CibValueDouble(const Cib* cib) { return cib->value.doubleValue; }

uint16_t appendString(RecordSpan record, const FieldDesc& field, const char* text) {
  AppendCString(record, field, text);
  uint16_t offset = 0;
  if (record.Holds(field.offset + sizeof offset)) GetField(record.data, field, &offset);
  return offset;
}

int16_t winin(uint32_t type, RecordSpan record, Cib* cib, PoolWalk* walk) {
  for (const ConverterEntry& e : kConverters) {
    if (e.type != type) continue;
    if (e.convert != nullptr) e.convert(record, cib, walk);
    return 0;
  }
  ReportUnknownType("winin", "winin", type);
  return kStatusNotConverted;
}

int16_t convertWinmon(RecordSpan record, Cib* cib, PoolWalk* walk) {
  RoutineTrace rt("convertWinmon");
  walk->cursor = walk->position;
  const uint32_t type = cib != nullptr ? cib->recType : 0;
  // Fresh defaults first: every value mark '-', the texts empty. A type
  // without a structure keeps just the header words.
  if (FindRecordDesc(type) == nullptr || InitRecord(record, type) != 0) {
    const dxm_header header{static_cast<uint32_t>(sizeof(dxm_header)), type, 0};
    if (record.Holds(sizeof header)) std::memcpy(record.data, &header, sizeof header);
  }
  TraceF(6, "convertWinmon", "Struct: %s (%d)", RecordTypeDesc(type), static_cast<int>(type));
  return rt.Exit(winin(type, record, cib, walk));
}
