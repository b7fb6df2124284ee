#include "stream/record_desc.h"

#include <cstddef>

namespace {

#define RECORD(TYPE, NAME, HDR, KEEP) const FieldDesc NAME##_fields[] = {
#define FIELD(REC, NAME, SK, CK, EID) \
  {#NAME, static_cast<uint16_t>(offsetof(REC, NAME)), StorageKind::SK, ColumnKind::CK, EID},
#define END_RECORD(NAME) };
#include "stream/record_tables.def"
#undef RECORD
#undef FIELD
#undef END_RECORD

#define RECORD(TYPE, NAME, HDR, KEEP)                                                   \
  {TYPE, #NAME, HDR != 0, KEEP, static_cast<uint16_t>(sizeof(NAME)),                     \
   static_cast<uint16_t>(offsetof(NAME, status)),                                        \
   static_cast<uint16_t>(sizeof(NAME##_fields) / sizeof(FieldDesc)), NAME##_fields},
#define FIELD(REC, NAME, SK, CK, EID)
#define END_RECORD(NAME)
const RecordDesc kRecords[] = {
#include "stream/record_tables.def"
};
#undef RECORD
#undef FIELD
#undef END_RECORD

constexpr int kRecordCount = static_cast<int>(sizeof(kRecords) / sizeof(kRecords[0]));

}  // namespace

const RecordDesc* FindRecordDesc(uint32_t type) {
  for (const RecordDesc& d : kRecords) {
    if (d.type == type) return &d;
  }
  return nullptr;
}

const RecordDesc* AllRecordDescs(int* count) {
  if (count) *count = kRecordCount;
  return kRecords;
}
