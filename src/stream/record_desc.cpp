/*
 * Builds, at compile time from the record tables, one field table per record structure and one
 * descriptor per structure, then answers lookups over them. The descriptors stay in ascending type
 * order, which static checks enforce. FindRecordDesc finds types below 128 through a direct index
 * and any other type by binary search. RecordDescIndex maps a descriptor back to its position in
 * the same table.
 */
#include "stream/record_desc.h"

#include <algorithm>
#include <cstddef>
#include <functional>

#include "stream/small_key_index.h"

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
// Offsets are taken from the generated structures themselves, so they include the
// natural-alignment padding.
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

// Types below 128 are found by index; the others by binary search.
constexpr SmallKeyIndex<128> kTypeIndex(kRecords, [](const RecordDesc& d) { return d.type; });

}  // namespace

// The table is in ascending type order (checked above), so a binary search finds a type.
const RecordDesc* FindRecordDesc(uint32_t type) {
  int i;
  // A type inside the index's range is answered there alone: a negative index means no structure
  // has that type, and no search follows.
  if (kTypeIndex.Covers(type, &i)) return i < 0 ? nullptr : &kRecords[i];
  const RecordDesc* end = kRecords + kRecordCount;
  const RecordDesc* it = std::lower_bound(
      kRecords, end, type, [](const RecordDesc& d, uint32_t t) { return d.type < t; });
  return (it != end && it->type == type) ? it : nullptr;
}

const RecordDesc* AllRecordDescs(int* count) {
  if (count) *count = kRecordCount;
  return kRecords;
}

int RecordDescIndex(const RecordDesc& desc) {
  std::less<const RecordDesc*> lt;
  // std::less gives a total order even for a pointer outside kRecords, where a built-in < would be
  // unspecified. Such a pointer gives -1.
  if (lt(&desc, kRecords) || !lt(&desc, kRecords + kRecordCount)) return -1;
  return static_cast<int>(&desc - kRecords);
}
