#include "stream/record_catalog.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <iterator>

namespace {

using namespace record_prop;  // the properties column names them unqualified

// Every row of the record tables, in ascending type order.
#define RECORD(TYPE, NAME, HDR, KEEP, DESC, ABBREV, PROPS, HEALTH) {TYPE, DESC, ABBREV, PROPS, HEALTH},
#define TYPE_ONLY(TYPE, DESC, ABBREV, PROPS) {TYPE, DESC, ABBREV, PROPS, 0},
constexpr RecordTypeInfo kTypes[] = {
#include "stream/record_tables.def"
};

// The properties of a type without a row.
struct Unlisted {
  uint32_t below;
  uint16_t props;
};
#define UNLISTED_TYPES(BELOW, PROPS) {BELOW, PROPS},
constexpr Unlisted kUnlisted[] = {
#include "stream/record_tables.def"
};
static_assert(std::size(kUnlisted) == 1, "the record tables give one rule for unlisted types");

constexpr bool Ascending() {
  for (size_t i = 1; i < std::size(kTypes); ++i) {
    if (kTypes[i - 1].type >= kTypes[i].type) return false;
  }
  return true;
}
static_assert(Ascending(), "the record tables list types in ascending order");

// The properties of every type id below kDirectProps, indexed by type (the
// printer asks for each record it writes).
constexpr uint32_t kDirectProps = 128;
constexpr std::array<uint16_t, kDirectProps> kPropsByType = [] {
  std::array<uint16_t, kDirectProps> props{};
  for (uint32_t t = 0; t < kDirectProps; ++t) props[t] = t < kUnlisted[0].below ? kUnlisted[0].props : 0;
  for (const RecordTypeInfo& info : kTypes) {
    if (info.type < kDirectProps) props[info.type] = info.props;
  }
  return props;
}();

// The static text shared by every lookup that answers with a number.
char g_numberText[16];

const char* NumberText(uint32_t value) {
  std::snprintf(g_numberText, sizeof g_numberText, "%u", value);
  return g_numberText;
}

// Labels of the version 5 event indexes 1 to 15.
constexpr const char* kV5Labels[] = {
    "DB ", "Con", "Tab", "Stm", "Txt", "Txn", "Ded", "Rol",
    "Tsp", "DBh", "EvB", "CnH", "Ovf", "Buf", "Sub",
};

}  // namespace

const RecordTypeInfo* FindRecordType(uint32_t type) {
  const RecordTypeInfo* end = std::end(kTypes);
  const RecordTypeInfo* it = std::lower_bound(
      std::begin(kTypes), end, type, [](const RecordTypeInfo& t, uint32_t v) { return t.type < v; });
  return (it != end && it->type == type) ? it : nullptr;
}

const RecordTypeInfo* AllRecordTypes(int* count) {
  if (count) *count = static_cast<int>(std::size(kTypes));
  return kTypes;
}

uint16_t RecordTypeProps(uint32_t type) {
  if (type < kDirectProps) return kPropsByType[type];
  if (const RecordTypeInfo* t = FindRecordType(type)) return t->props;
  return type < kUnlisted[0].below ? kUnlisted[0].props : 0;
}

uint32_t HealthRecordType(uint32_t type) {
  const RecordTypeInfo* t = FindRecordType(type);
  return t != nullptr && t->healthType != 0 ? t->healthType : type;
}

const char* RecordTypeDesc(uint32_t type) {
  const RecordTypeInfo* t = FindRecordType(type);
  return t != nullptr && t->desc != nullptr ? t->desc : NumberText(type);
}

// An unknown type is shown as its decimal number, the same text as the
// description gives: a 16-bit signed conversion would turn ids above 32,767
// (the health records 50001 and 50020) into negative numbers.
const char* RecordTypeAbbrev(uint32_t type) {
  const RecordTypeInfo* t = FindRecordType(type);
  return t != nullptr && t->abbrev != nullptr ? t->abbrev : NumberText(type);
}

const char* V5TypeLabel(uint32_t index) {
  if (index >= 1 && index <= std::size(kV5Labels)) return kV5Labels[index - 1];
  return NumberText(index);
}
