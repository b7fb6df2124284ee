#include "stream/record_desc.h"

#include <algorithm>
#include <cstddef>

namespace {

// Number of text fields in a field table.
template <size_t N>
constexpr uint16_t CountTexts(const FieldDesc (&fields)[N]) {
  uint16_t n = 0;
  for (size_t i = 0; i < N; ++i) {
    if (fields[i].storage == StorageKind::STRING) ++n;
  }
  return n;
}

#define RECORD(TYPE, NAME, HDR, KEEP, DESC, ABBREV, PROPS, HEALTH) \
  constexpr FieldDesc NAME##_fields[] = {
#define FIELD(REC, NAME, SK, CK, EID) \
  {#NAME, static_cast<uint16_t>(offsetof(REC, NAME)), StorageKind::SK, ColumnKind::CK, EID},
#define END_RECORD(NAME) };
#include "stream/record_tables.def"

#define RECORD(TYPE, NAME, HDR, KEEP, DESC, ABBREV, PROPS, HEALTH)                       \
  {TYPE, #NAME, HDR != 0, KEEP, static_cast<uint16_t>(sizeof(NAME)),                     \
   static_cast<uint16_t>(offsetof(NAME, status)),                                        \
   static_cast<uint16_t>(sizeof(NAME##_fields) / sizeof(FieldDesc)), NAME##_fields,       \
   CountTexts(NAME##_fields)},
constexpr RecordDesc kRecords[] = {
#include "stream/record_tables.def"
};

constexpr int kRecordCount = static_cast<int>(sizeof(kRecords) / sizeof(kRecords[0]));
static_assert(kRecordCount == kRecordStructCount, "one descriptor per structure");

constexpr bool Ascending() {
  for (int i = 1; i < kRecordCount; ++i) {
    if (kRecords[i - 1].type >= kRecords[i].type) return false;
  }
  return true;
}
static_assert(Ascending(), "the record tables list types in ascending order");

// Types below this are found by index; the others by binary search.
constexpr uint32_t kIndexedTypes = 128;

// Position in kRecords of every type below kIndexedTypes (-1: none), made at
// compile time: finding a record's descriptor is on every record's path.
struct TypeIndex {
  int16_t at[kIndexedTypes] = {};
  constexpr TypeIndex() {
    for (uint32_t t = 0; t < kIndexedTypes; ++t) at[t] = -1;
    for (int i = 0; i < kRecordCount; ++i) {
      if (kRecords[i].type < kIndexedTypes) at[kRecords[i].type] = static_cast<int16_t>(i);
    }
  }
};
constexpr TypeIndex kTypeIndex;

}  // namespace

// The table is in ascending type order (checked above), so a binary search finds a type.
const RecordDesc* FindRecordDesc(uint32_t type) {
  if (type < kIndexedTypes) {
    const int i = kTypeIndex.at[type];
    return i < 0 ? nullptr : &kRecords[i];
  }
  const RecordDesc* end = kRecords + kRecordCount;
  const RecordDesc* it = std::lower_bound(
      kRecords, end, type, [](const RecordDesc& d, uint32_t t) { return d.type < t; });
  return (it != end && it->type == type) ? it : nullptr;
}

const RecordDesc* AllRecordDescs(int* count) {
  if (count) *count = kRecordCount;
  return kRecords;
}
