// The enumeration tables, expanded from enumerations.def.
#include "stream/enumerations.h"

#include <cstring>

namespace {

enum class EnumId : uint8_t {
#define ENUMERATION(ID, KIND) ID,
#include "stream/enumerations.def"
  kCount
};

struct EnumRow {
  EnumId id;
  EnumValue value;
};

// Every value, grouped by enumeration as the table lists them; the health
// indicators come from their own table.
constexpr EnumRow kRows[] = {
#define ENUM_VALUE(ID, VALUE, MEANING, CONSTANT) {EnumId::ID, {VALUE, MEANING, #CONSTANT}},
#include "stream/enumerations.def"
#define HEALTH_INDICATOR(ID, SHORT, TITLE, UNIT, TRACE) {EnumId::HEALTH_INDICATOR, {ID, SHORT, ""}},
#include "stream/health_indicators.def"
#undef HEALTH_INDICATOR
};
constexpr size_t kRowCount = sizeof kRows / sizeof kRows[0];

constexpr const char* kNames[] = {
#define ENUMERATION(ID, KIND) #ID,
#include "stream/enumerations.def"
};
constexpr EnumKind kKinds[] = {
#define ENUMERATION(ID, KIND) EnumKind::KIND,
#include "stream/enumerations.def"
};
constexpr size_t kEnumCount = static_cast<size_t>(EnumId::kCount);

struct FieldRow {
  const char* name;
  EnumId id;
};
constexpr FieldRow kFields[] = {
#define ENUM_FIELD(NAME, ID) {#NAME, EnumId::ID},
#include "stream/enumerations.def"
};

// The first row of enumeration `id` and how many follow it.
constexpr size_t FirstRow(EnumId id) {
  for (size_t i = 0; i < kRowCount; ++i) {
    if (kRows[i].id == id) return i;
  }
  return kRowCount;
}
constexpr size_t RowCount(EnumId id) {
  size_t n = 0;
  for (size_t i = FirstRow(id); i < kRowCount && kRows[i].id == id; ++i) ++n;
  return n;
}
// Each enumeration's rows stand together, ascending by value.
constexpr bool Grouped() {
  for (size_t e = 0; e < kEnumCount; ++e) {
    const EnumId id = static_cast<EnumId>(e);
    size_t all = 0;
    for (size_t i = 0; i < kRowCount; ++i) all += kRows[i].id == id ? 1 : 0;
    if (all != RowCount(id)) return false;
    for (size_t i = FirstRow(id) + 1; i < FirstRow(id) + RowCount(id); ++i) {
      if (kRows[i].value.value <= kRows[i - 1].value.value) return false;
    }
  }
  return true;
}
static_assert(Grouped(), "enumerations.def: each enumeration's values together and ascending");

// The EnumValue array of kRows is not contiguous (EnumRow wraps it): the
// values are copied once into their own array, in the same order.
struct Tables {
  EnumValue values[kRowCount];
  Enumeration enums[kEnumCount];
  Tables() : values(), enums() {
    for (size_t i = 0; i < kRowCount; ++i) values[i] = kRows[i].value;
    for (size_t e = 0; e < kEnumCount; ++e) {
      const EnumId id = static_cast<EnumId>(e);
      const size_t first = FirstRow(id);
      enums[e] = Enumeration{kNames[e], kKinds[e], values + (first < kRowCount ? first : 0), RowCount(id)};
    }
  }
};

const Tables& TheTables() {
  static const Tables tables;
  return tables;
}

}  // namespace

const Enumeration* FindFieldEnumeration(const char* name) {
  for (const FieldRow& f : kFields) {
    if (std::strcmp(f.name, name) == 0) return &TheTables().enums[static_cast<size_t>(f.id)];
  }
  return nullptr;
}

const EnumValue* FindEnumValue(const Enumeration& e, uint64_t value) {
  for (size_t i = 0; i < e.count; ++i) {
    if (e.values[i].value == value) return &e.values[i];
  }
  return nullptr;
}

const Enumeration* AllEnumerations(size_t* count) {
  *count = kEnumCount;
  return TheTables().enums;
}

bool EnumFieldAt(size_t index, const char** name, const Enumeration** e) {
  if (index >= sizeof kFields / sizeof kFields[0]) return false;
  *name = kFields[index].name;
  *e = &TheTables().enums[static_cast<size_t>(kFields[index].id)];
  return true;
}
