// The one converter of every record type: walks a group's direct children and
// fills the field each element id feeds, converting by the field's storage
// kind. The element-id lookup of each type is built once from the record
// descriptors; converting allocates nothing.
#include <cstring>

#include "base/diag.h"
#include "stream/record_catalog.h"
#include "stream/record_strings.h"
#include "stream/stream_trace.h"
#include "stream/stream_elem_internal.h"
#include "stream/stream_walker.h"
#include "stream/v6in.h"

namespace {

// Element ids below this are looked up directly; larger ids (health and
// configuration elements) through a short per-type list.
constexpr uint32_t kDirectIds = 1024;
// Types below this are looked up directly, others through the list of maps.
constexpr uint32_t kDirectTypes = 128;
// Room for every record type and for every field with a large element id.
constexpr int kMaxTypes = kRecordStructCount;
#define FIELD(REC, NAME, SK, CK, EID) +((EID) >= kDirectIds ? 1 : 0)
constexpr int kMaxWide = 0
#include "stream/record_tables.def"
    ;
// Field indexes are stored plus one in a byte (0: the type does not know the id).
constexpr uint16_t kMaxLookupFields = 254;
static_assert(kMostRecordFields <= kMaxLookupFields, "a field index plus one fits in a byte");
static_assert(kMaxTypes <= INT8_MAX, "a map index fits in the direct table's bytes");

// A large element id and the field it feeds.
struct WideEntry {
  uint32_t element;
  uint8_t field;
};

// What the converter needs of a field on its common path, by field index + 1:
// where it goes, and the data type (and width) whose value it takes as it is.
struct Slot {
  uint16_t offset = 0;
  uint16_t nativeType = 0;
  uint8_t width = 0;  // 2, 4 or 8; 0: the field always takes the conversion rules
};

// The lookup of one record type.
struct TypeMap {
  const RecordDesc* desc = nullptr;
  uint8_t direct[kDirectIds] = {};  // field index + 1 per element id
  const WideEntry* wide = nullptr;  // this type's entries of ElemMaps::wide
  uint16_t wideCount = 0;
  Slot slots[kMostRecordFields + 1];
};

// Every type's lookup, built on first use.
struct ElemMaps {
  TypeMap maps[kMaxTypes];
  WideEntry wide[kMaxWide];
  int mapCount = 0;
  int wideCount = 0;
  int8_t byType[kDirectTypes];  // map index of types below kDirectTypes, -1 when none
};

// The data type whose value a number field of each storage kind takes as it
// is (0: none), and that value's width; the common case skips the conversion rules.
struct Native {
  uint16_t type;
  uint8_t width;
};
constexpr Native kNative[] = {
    {0, 0},                 // U8
    {0, 0},                 // I8
    {0, 0},                 // CHAR
    {kTypeUint16, 2},       // U16
    {kTypeInt16, 2},        // I16
    {kTypeUint32, 4},       // U32
    {kTypeInt32, 4},        // I32
    {kTypeUint64, 8},       // U64
    {kTypeInt64, 8},        // I64
    {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}};
static_assert(sizeof kNative / sizeof kNative[0] == static_cast<size_t>(StorageKind::SWITCHES) + 1,
              "one entry per storage kind");

void Build(ElemMaps& m) {
  std::memset(m.byType, -1, sizeof m.byType);
  int count = 0;
  const RecordDesc* all = AllRecordDescs(&count);
  for (int d = 0; d < count; ++d) {
    const RecordDesc* desc = &all[d];
    const uint32_t type = desc->type;
    if (!RecordTypeHas(type, record_prop::STREAM_FORM)) continue;
    TypeMap& t = m.maps[m.mapCount];
    t.desc = desc;
    t.wide = m.wide + m.wideCount;
    for (uint16_t i = 0; i < desc->fieldCount; ++i) {
      const uint32_t id = desc->fields[i].element;
      if (id == 0) continue;
      const Native n = kNative[static_cast<size_t>(desc->fields[i].storage)];
      t.slots[i + 1] = Slot{desc->fields[i].offset, n.type, n.width};
      if (id < kDirectIds) {
        t.direct[id] = static_cast<uint8_t>(i + 1);
      } else {
        m.wide[m.wideCount++] = WideEntry{id, static_cast<uint8_t>(i + 1)};
      }
    }
    t.wideCount = static_cast<uint16_t>(m.wide + m.wideCount - t.wide);
    if (type < kDirectTypes) m.byType[type] = static_cast<int8_t>(m.mapCount);
    ++m.mapCount;
  }
}

const ElemMaps& Maps() {
  static ElemMaps maps;
  static const bool built = (Build(maps), true);
  (void)built;
  return maps;
}

const TypeMap* MapFor(uint32_t type) {
  const ElemMaps& m = Maps();
  if (type < kDirectTypes) {
    const int i = m.byType[type];
    return i < 0 ? nullptr : &m.maps[i];
  }
  for (int i = 0; i < m.mapCount; ++i) {
    if (m.maps[i].desc->type == type) return &m.maps[i];
  }
  return nullptr;
}

const TypeMap* MapForDesc(const RecordDesc& desc) {
  const TypeMap* t = MapFor(desc.type);
  return t != nullptr && t->desc == &desc ? t : nullptr;
}

// Field index + 1 that element id `id` feeds in type map t, 0 when none.
inline int FieldOf(const TypeMap& t, uint32_t id) {
  if (id < kDirectIds) return t.direct[id];
  for (uint16_t i = 0; i < t.wideCount; ++i) {
    if (t.wide[i].element == id) return t.wide[i].field;
  }
  return 0;
}

template <typename T>
inline void Store(uint8_t* rec, const FieldDesc& f, T v) {
  std::memcpy(rec + f.offset, &v, sizeof v);
}

// A floating-point value: eight bytes of the machine's double (data type 59),
// or an integer element converted.
double DoubleOf(const uint8_t* element, const ElemHeader& h) {
  if (h.type == kTypeBlob && h.size >= sizeof(double)) {
    double d;
    std::memcpy(&d, element + kElemHeaderSize, sizeof d);
    return d;
  }
  if (h.type == kTypeUint64) return static_cast<double>(setNum_sqluint64(element));
  return static_cast<double>(setNum_sqlint64(element));
}

// A time or elapsed-time field (kept out of line: the common numbers need no stack).
[[gnu::noinline]] void ConvertTime(const FieldDesc& f, uint8_t* rec, const uint8_t* element) {
  element_trace(f.name, static_cast<int>(f.element), element);
  dxm_time t;
  std::memcpy(&t, rec + f.offset, sizeof t);
  ReadTime(&t, element);
  Store(rec, f, t);
}

// The sqlca and switch-list fields, read from their groups.
[[gnu::noinline]] void ConvertGroupField(const FieldDesc& f, uint8_t* rec, const uint8_t* element) {
  if (f.storage == StorageKind::SQLCA) {
    sqlca s;
    std::memcpy(&s, rec + f.offset, sizeof s);
    ReadSqlca(&s, element);
    Store(rec, f, s);
  } else {
    dxm_switch_list l;
    std::memcpy(&l, rec + f.offset, sizeof l);
    ReadSwitchList(&l, element);
    Store(rec, f, l);
  }
}

// Converts one element into field f of the record by the conversion rules
// of its storage kind (the common copies are done by the caller).
void ConvertField(const FieldDesc& f, RecordSpan record, const uint8_t* element, const ElemHeader& h) {
  uint8_t* rec = record.data;
  switch (f.storage) {
    case StorageKind::U8: Store(rec, f, static_cast<uint8_t>(setNum_sqluint32(element))); break;
    case StorageKind::I8:
      Store(rec, f, static_cast<int8_t>(static_cast<uint8_t>(setNum_sqluint32(element))));
      break;
    case StorageKind::CHAR:
      if (h.size >= 1) rec[f.offset] = element[kElemHeaderSize];
      break;
    case StorageKind::U16: Store(rec, f, setNum_sqluint16(element)); break;
    case StorageKind::I16: Store(rec, f, setNum_sqlint16(element)); break;
    case StorageKind::U32: Store(rec, f, setNum_sqluint32(element)); break;
    case StorageKind::I32: Store(rec, f, setNum_sqlint32(element)); break;
    case StorageKind::U64: Store(rec, f, setNum_sqluint64(element)); break;
    case StorageKind::I64: Store(rec, f, setNum_sqlint64(element)); break;
    case StorageKind::TIME:
    case StorageKind::ELAPSED: ConvertTime(f, rec, element); break;
    case StorageKind::DOUBLE: Store(rec, f, DoubleOf(element, h)); break;
    case StorageKind::STRING:
      AppendText(record, f, reinterpret_cast<const char*>(element + kElemHeaderSize), h.size);
      break;
    case StorageKind::SQLCA:
    case StorageKind::SWITCHES: ConvertGroupField(f, rec, element); break;
  }
}

// Converts one child element into field `index` (its slot `s`) and marks it set.
inline void ConvertChild(const RecordDesc& desc, const Slot& s, int index, RecordSpan record,
                         const uint8_t* child, const ElemHeader& h) {
  uint8_t* rec = record.data;
  const uint8_t* data = child + kElemHeaderSize;
  // Fixed-size copies of a value the field takes as it is: a variable-length
  // memcpy costs more than the whole conversion.
  const bool asItIs = h.type == s.nativeType && h.size >= s.width;
  switch (asItIs ? s.width : 0) {
    case 2: std::memcpy(rec + s.offset, data, 2); break;
    case 4: std::memcpy(rec + s.offset, data, 4); break;
    case 8: std::memcpy(rec + s.offset, data, 8); break;
    default: ConvertField(desc.fields[index], record, child, h); break;
  }
  rec[desc.statusOffset + index] = kMarkSet;
}

// Converts `group` into `record` through the lookup `t` of its type.
void ConvertWithMap(const TypeMap* t, RecordSpan record, const uint8_t* group) {
  if (t == nullptr || record.data == nullptr) return;
  const RecordDesc& desc = *t->desc;
  // A record whose room cannot hold its fixed part is never written.
  if (!record.Holds(desc.fixedSize)) {
    ReportUnexpectedF("v6in", "record of type %lu needs %u bytes, has room for %zu",
                      static_cast<unsigned long>(desc.type), desc.fixedSize,
                      static_cast<size_t>(record.capacity));
    return;
  }
  uint32_t counter = ReadElemHeader(group).size;
  const bool traced = ElemNextTracing();
  for (const uint8_t* child = ElemFirstFast(group, counter); child != nullptr;) {
    const ElemHeader h = ReadElemHeader(child);
    if (h.size > counter) {
      // The child runs past the end of its group: not converted; ElemNext reports it.
      ElemNext(child, counter);
      break;
    }
    const int fi = FieldOf(*t, h.element);
    if (fi != 0) ConvertChild(desc, t->slots[fi], fi - 1, record, child, h);
    child = ElemNextAfter(child, h, counter, traced);
  }
}

}  // namespace

bool V6HasConverter(uint32_t type) { return MapFor(type) != nullptr; }

void ConvertGroup(const RecordDesc& desc, RecordSpan record, const uint8_t* group) {
  ConvertWithMap(MapForDesc(desc), record, group);
}

int16_t v6in(uint32_t type, RecordSpan record, const uint8_t* group) {
  StreamTrace rt("v6in");
  const TypeMap* t = MapFor(type);
  if (t == nullptr) {
    ReportUnknownType("v6in", "v6in", type);
    return rt.Exit<int16_t>(1);
  }
  ConvertWithMap(t, record, group);
  return rt.Exit<int16_t>(0);
}
