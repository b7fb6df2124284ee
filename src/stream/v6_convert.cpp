// The one converter of every record type: walks a group's direct children and
// fills the field each element id feeds, converting by the field's storage
// kind. The element-id lookup of each type is built once from the record
// descriptors; converting allocates nothing.
#include <cstring>

#include "base/diag.h"
#include "stream/record_catalog.h"
#include "stream/record_init.h"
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

// How the converter's common path fills a field from an element of its
// native data type and at least its minimum size; every other element, and
// every field of kind kRules, takes the conversion rules.
enum SlotKind : uint8_t {
  kRules,  // always the conversion rules
  kCopy2,  // a 2-, 4- or 8-byte value taken as it is
  kCopy4,
  kCopy8,
  kPlainTime,  // a time group: seconds and microseconds children of four bytes
  kText,       // a text appended whole when it fits
};

// What the converter needs of a field on its common path, by field index + 1.
struct Slot {
  uint16_t offset = 0;
  uint16_t nativeType = 0;  // data type of the elements the common path takes
  uint16_t mark = 0;        // offset of the field's set/unset mark
  uint8_t minSize = 0;      // their least data size
  SlotKind kind = kRules;
};

// The lookup of one record type.
struct TypeMap {
  const RecordDesc* desc = nullptr;
  uint8_t direct[kDirectIds] = {};  // field index + 1 per element id
  const WideEntry* wide = nullptr;  // this type's entries of ElemMaps::wide
  uint16_t wideCount = 0;
  Slot slots[kMostRecordFields + 1];
  // Per field index + 1: its conversion rules write no report below debug
  // level 3 (kept apart from the slots, which the common path reads).
  bool rulesQuiet[kMostRecordFields + 1] = {};
  // The conversion plan: the steps of a group whose elements come in record
  // order, as DB2 writes them. Step k takes element planElement[k] into
  // field planField[k] - 1; a walk expects the step after the last one it
  // took, so a child in that order finds its field by one compare, and any
  // other child by the lookup above (going on from the step after its own).
  // planElement ends with an id no element has.
  uint32_t planElement[kMostRecordFields + 1] = {};
  uint8_t planField[kMostRecordFields + 1] = {};
  uint8_t stepAfter[kMostRecordFields + 1] = {};  // per field index + 1
};

// Every type's lookup, built on first use.
struct ElemMaps {
  TypeMap maps[kMaxTypes];
  WideEntry wide[kMaxWide];
  int mapCount = 0;
  int wideCount = 0;
  int8_t byType[kDirectTypes];  // map index of types below kDirectTypes, -1 when none
};

// The common path of each storage kind: its kind, and the data type and least
// size of the elements it takes.
// `rulesQuiet`: the kind's conversion rules read the element's own data
// only and report nothing below debug level 3 (numbers); texts may report a
// full record, and times, sqlcas and switch lists walk groups of their own.
struct Common {
  SlotKind kind;
  uint16_t type;
  uint8_t minSize;
  bool rulesQuiet;
};
constexpr Common kCommon[] = {
    {kRules, 0, 0, true},                                       // U8
    {kRules, 0, 0, true},                                       // I8
    {kRules, 0, 0, true},                                       // CHAR
    {kCopy2, kTypeUint16, 2, true},                             // U16
    {kCopy2, kTypeInt16, 2, true},                              // I16
    {kCopy4, kTypeUint32, 4, true},                             // U32
    {kCopy4, kTypeInt32, 4, true},                              // I32
    {kCopy8, kTypeUint64, 8, true},                             // U64
    {kCopy8, kTypeInt64, 8, true},                              // I64
    {kPlainTime, kTypeGroup, uint8_t{kPlainTimeSize}, false},   // TIME
    {kPlainTime, kTypeGroup, uint8_t{kPlainTimeSize}, false},   // ELAPSED
    {kRules, 0, 0, true},                                       // DOUBLE
    {kText, kTypeChar, 0, false},                               // STRING
    {kRules, 0, 0, false},                                      // SQLCA
    {kRules, 0, 0, false}};                                     // SWITCHES
static_assert(sizeof kCommon / sizeof kCommon[0] == static_cast<size_t>(StorageKind::SWITCHES) + 1,
              "one entry per storage kind");

// Field index + 1 that element id `id` feeds in type map t, 0 when none.
inline int FieldOf(const TypeMap& t, uint32_t id) {
  if (id < kDirectIds) return t.direct[id];
  for (uint16_t i = 0; i < t.wideCount; ++i) {
    if (t.wide[i].element == id) return t.wide[i].field;
  }
  return 0;
}

// Makes the conversion plan of a type whose lookup is built: one step per
// field the lookup gives its element id to (a field whose id a later field
// also lists takes none), in record order.
void MakePlan(TypeMap& t) {
  uint8_t steps = 0;
  for (uint16_t i = 0; i < t.desc->fieldCount; ++i) {
    const uint32_t id = t.desc->fields[i].element;
    if (id == 0 || FieldOf(t, id) != i + 1) continue;
    t.planElement[steps] = id;
    t.planField[steps] = static_cast<uint8_t>(i + 1);
    ++steps;
    t.stepAfter[i + 1] = steps;
  }
  t.planElement[steps] = UINT32_MAX;
}

// The field index + 1 a child with element id `id` feeds (0: none), the
// plan's step `next` expected; `next` moves past the step taken. Without
// kPlanned every child is looked up (the reference the plan is held to).
template <bool kPlanned>
[[gnu::always_inline]] inline int NextField(const TypeMap& t, uint32_t id, uint32_t& next) {
  if (!kPlanned) return FieldOf(t, id);
  if (t.planElement[next] == id) return t.planField[next++];
  const int fi = FieldOf(t, id);
  if (fi != 0) next = t.stepAfter[fi];
  return fi;
}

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
      const Common c = kCommon[static_cast<size_t>(desc->fields[i].storage)];
      t.slots[i + 1] = Slot{desc->fields[i].offset, c.type, static_cast<uint16_t>(desc->statusOffset + i),
                            c.minSize, c.kind};
      t.rulesQuiet[i + 1] = c.rulesQuiet;
      if (id < kDirectIds) {
        t.direct[id] = static_cast<uint8_t>(i + 1);
      } else {
        m.wide[m.wideCount++] = WideEntry{id, static_cast<uint8_t>(i + 1)};
      }
    }
    t.wideCount = static_cast<uint16_t>(m.wide + m.wideCount - t.wide);
    MakePlan(t);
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

template <typename T>
inline void Store(uint8_t* rec, const FieldDesc& f, T v) {
  std::memcpy(rec + f.offset, &v, sizeof v);
}

// A floating-point value: eight bytes of the machine's double (data type 59),
// or an integer element converted.
double DoubleOf(const uint8_t* element, ElemHeader h) {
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
void ConvertField(const FieldDesc& f, RecordSpan record, const uint8_t* element, ElemHeader h) {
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

// Copies a number the field takes as it is (slot kinds kCopy2, kCopy4 and
// kCopy8) by a fixed-size copy: a variable-length memcpy costs more than the
// whole conversion. False for any other kind, which is left to the caller.
[[gnu::always_inline]] inline bool CopyFixed(SlotKind kind, uint8_t* to, const uint8_t* data) {
  switch (kind) {
    case kCopy2: std::memcpy(to, data, 2); return true;
    case kCopy4: std::memcpy(to, data, 4); return true;
    case kCopy8: std::memcpy(to, data, 8); return true;
    default: return false;
  }
}

// Converts one child element into field `fi` - 1 of the record and marks it
// set, when the common path of ConvertChild did not take it: a text that
// fits (`kind` kText) is appended whole, the rest goes by the conversion rules.
[[gnu::noinline]] void ConvertOther(const TypeMap& t, int fi, uint8_t* rec, uint32_t capacity,
                                    const uint8_t* child, ElemHeader h, SlotKind kind) {
  const Slot& s = t.slots[fi];
  const bool whole = kind == kText && AppendWhole(RecordSpan(rec, capacity), s.offset,
                                                  reinterpret_cast<const char*>(child + kElemHeaderSize),
                                                  h.size);
  if (!whole) ConvertField(t.desc->fields[fi - 1], RecordSpan(rec, capacity), child, h);
  rec[s.mark] = kMarkSet;
}

// Converts one child element into field `fi` - 1 of the record and marks it
// set. Numbers the field takes as they are go in by CopyFixed, and plain
// time groups are read in place when `quiet` (no trace line would be written).
// Inlined into the walks: their loops keep everything in registers.
[[gnu::always_inline]] inline void ConvertChild(const TypeMap& t, int fi, uint8_t* rec, uint32_t capacity,
                                                const uint8_t* child, ElemHeader h, bool quiet) {
  const Slot& s = t.slots[fi];
  const uint8_t* data = child + kElemHeaderSize;
  const SlotKind kind = h.type == s.nativeType && h.size >= s.minSize ? s.kind : kRules;
  if (CopyFixed(kind, rec + s.offset, data)) {
    rec[s.mark] = kMarkSet;
    return;
  }
  switch (kind) {
    case kPlainTime:
      if (quiet && ReadPlainTimeGroup(rec + s.offset, child)) break;
      ConvertOther(t, fi, rec, capacity, child, h, kRules);
      return;
    default: ConvertOther(t, fi, rec, capacity, child, h, kind); return;
  }
  rec[s.mark] = kMarkSet;
}

// Converts the children of a group from `child` (handed out by ElemFirst,
// `counter` the group's counter after it), every step through the element
// cursor (with its trace lines where they print).
template <bool kPlanned>
void ConvertChildrenFrom(const TypeMap& t, RecordSpan record, const uint8_t* child, uint32_t counter) {
  const bool traced = ElemNextTracing();
  uint32_t next = 0;  // the plan's step expected
  while (child != nullptr) {
    const ElemHeader h = ReadElemHeader(child);
    if (h.size > counter) {
      // The child runs past the end of its group: not converted; ElemNext reports it.
      ElemNext(child, counter);
      break;
    }
    const int fi = NextField<kPlanned>(t, h.element, next);
    if (fi != 0) ConvertChild(t, fi, record.data, record.capacity, child, h, false);
    child = ElemNextAfter(child, h, counter, traced);
  }
}

// The same walk without trace lines. The counter says where the group's
// children end; while that end lies inside the buffer, a child whose size
// fits the counter lies inside the buffer too, so the walk checks each child
// against the counter alone (a pointer to that end, kept in a register: the
// record's stores could otherwise alias a counter in memory). The results and
// reports are the element cursor's.
template <bool kPlanned>
void ConvertQuietChildren(const TypeMap& t, RecordSpan record, const uint8_t* group, uint32_t counter) {
  bool failed;
  const uint8_t* child = ElemFirstChecked(group, counter, failed);
  if (child == nullptr) return;
  // The last child's header is not counted in its group's size, so its data
  // may reach kElemHeaderSize bytes past where the counter runs out.
  if (uint64_t{counter} + kElemHeaderSize > static_cast<size_t>(CurrentStream().bufferEnd - child)) {
    ConvertChildrenFrom<kPlanned>(t, record, child, counter);
    return;
  }
  const uint8_t* const stop = child + counter;  // where the counter runs out
  const bool quiet = g_diag.debugLevel < 5;      // no element trace lines either
  uint32_t next = 0;                             // the plan's step expected
  for (;;) {
    const ElemHeader h = ReadElemHeader(child);
    const size_t remaining = static_cast<size_t>(stop - child);
    const size_t total = size_t{h.size} + kElemHeaderSize;
    const int fi = NextField<kPlanned>(t, h.element, next);
    if (total > remaining) {
      // The last child (its header is not counted in its group's size), or a
      // child that runs past the end of its group (not converted).
      const auto left = static_cast<uint32_t>(remaining);
      if (h.size > left) {
        ElemNextRefused(child, left);
        return;
      }
      if (fi != 0) ConvertChild(t, fi, record.data, record.capacity, child, h, quiet);
      if (h.size != left) ElemNextRefused(child, left);
      return;
    }
    if (fi != 0) ConvertChild(t, fi, record.data, record.capacity, child, h, quiet);
    child += total;
    if (child == stop) return;
  }
}

// The splitter's share of a walk that converts a record-starting group:
// where the next record starts, settled either by a record-starting child
// met on the way or by the splitter's own walk from a child on (SplitFrom).
// Until it is settled the walk writes nothing a reader sees, so the
// splitter's reports still come before everything the conversion reports.
struct SplitShare {
  const uint8_t* group;
  uint32_t length;  // bytes from the group to the end of the stream
  int32_t len;      // bytes to the next record-starting group; -1 until settled

  // Settles it by the splitter's walk from `child` on (`before`: the child
  // visited before it, or the group for its first child): the splitter steps
  // to `child` again, with its own checks.
  [[gnu::noinline]] void Settle(const uint8_t* child, const uint8_t* before) {
    if (len >= 0) return;
    len = before == group ? SplitFrom(group, length, child, group) : SplitAfter(group, length, before);
  }
};

// ConvertChild for the walk that also splits: a conversion that may write a
// report (a text that does not fit, a time that is not plain, an sqlca or a
// switch list) comes after the split is settled.
[[gnu::always_inline]] inline void ConvertChildSplitting(const TypeMap& t, int fi, uint8_t* rec,
                                                         uint32_t capacity, const uint8_t* child, ElemHeader h,
                                                         SplitShare& split, const uint8_t* before) {
  const Slot& s = t.slots[fi];
  const uint8_t* data = child + kElemHeaderSize;
  const SlotKind kind = h.type == s.nativeType && h.size >= s.minSize ? s.kind : kRules;
  if (CopyFixed(kind, rec + s.offset, data)) {
    rec[s.mark] = kMarkSet;
    return;
  }
  switch (kind) {
    case kPlainTime:
      if (ReadPlainTimeGroup(rec + s.offset, child)) break;
      split.Settle(child, before);
      ConvertOther(t, fi, rec, capacity, child, h, kRules);
      return;
    case kText:
      if (AppendWhole(RecordSpan(rec, capacity), s.offset, reinterpret_cast<const char*>(data), h.size)) break;
      split.Settle(child, before);
      ConvertOther(t, fi, rec, capacity, child, h, kRules);
      return;
    default:
      if (!t.rulesQuiet[fi]) split.Settle(child, before);
      ConvertOther(t, fi, rec, capacity, child, h, kRules);
      return;
  }
  rec[s.mark] = kMarkSet;
}

// ConvertQuietChildren that also finds where the next record starts: the
// first child that starts a record, or else what the splitter's walk finds
// from the last child on. Only for a group that OneWalkFits accepted: no
// trace line prints, the group lies in the stream and in the buffer and has
// a first child, and the record has room for its type; so its first child
// is handed out without a report, and the splitter, whose counter runs to
// the end of the stream, accepts every child the converter accepts. Where
// the converter refuses a child, the split is settled before its report.
template <bool kPlanned>
int32_t ConvertChildrenSplitting(const TypeMap& t, RecordSpan record, const uint8_t* group, uint32_t length) {
  SplitShare split{group, length, -1};
  uint32_t counter = ReadElemHeader(group).size;
  bool failed;
  const uint8_t* child = ElemFirstChecked(group, counter, failed);
  if (child == nullptr) return getLenToNextSnapHdr(group, length);  // ReadStream's checks rule it out
  const uint8_t* const stop = child + counter;  // where the counter runs out
  const uint8_t* before = group;               // the child visited before `child`
  uint32_t next = 0;                           // the plan's step expected
  for (;;) {
    const ElemHeader h = ReadElemHeader(child);
    const size_t remaining = static_cast<size_t>(stop - child);
    const size_t total = size_t{h.size} + kElemHeaderSize;
    const int fi = NextField<kPlanned>(t, h.element, next);
    if (total > remaining) {
      // The last child, or one that runs past the end of its group.
      split.Settle(child, before);
      const auto left = static_cast<uint32_t>(remaining);
      if (h.size > left) {
        ElemNextRefused(child, left);
        return split.len;
      }
      if (fi != 0) ConvertChild(t, fi, record.data, record.capacity, child, h, true);
      if (h.size != left) ElemNextRefused(child, left);
      return split.len;
    }
    if (split.len < 0 && h.element < kElemFirstData && IsRecordGroup(h.element)) {
      split.len = static_cast<int32_t>(child - group);
    }
    if (fi != 0) ConvertChildSplitting(t, fi, record.data, record.capacity, child, h, split, before);
    const uint8_t* const current = child;
    child += total;
    if (child == stop) {
      if (split.len < 0) split.len = SplitAfter(group, length, current);
      return split.len;
    }
    before = current;
  }
}

// Converts `group` into `record` through the lookup `t` of its type.
template <bool kPlanned>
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
  const uint32_t counter = ReadElemHeader(group).size;
  if (ElemNextTracing()) {
    uint32_t remaining = counter;
    const uint8_t* first = ElemFirstFast(group, remaining);
    ConvertChildrenFrom<kPlanned>(*t, record, first, remaining);
  } else {
    ConvertQuietChildren<kPlanned>(*t, record, group, counter);
  }
}

}  // namespace

bool V6HasConverter(uint32_t type) { return MapFor(type) != nullptr; }

bool OneWalkFits(uint32_t type, RecordSpan record) {
  const TypeMap* t = MapFor(type);
  if (t == nullptr || record.data == nullptr) return false;
  const RecordDesc* desc = FindRecordDesc(type);
  return desc != nullptr && record.Holds(sizeof(dxm_header)) && record.Holds(RecordRoomNeeded(*desc)) &&
         record.Holds(t->desc->fixedSize);
}

int32_t ConvertInOneWalk(uint32_t type, RecordSpan record, const uint8_t* group, uint32_t length) {
  StreamTrace rt("v6in");
  return ConvertChildrenSplitting<true>(*MapFor(type), record, group, length);
}

int32_t ConvertInOneWalkByLookup(uint32_t type, RecordSpan record, const uint8_t* group, uint32_t length) {
  StreamTrace rt("v6in");
  return ConvertChildrenSplitting<false>(*MapFor(type), record, group, length);
}

void ConvertGroup(const RecordDesc& desc, RecordSpan record, const uint8_t* group) {
  ConvertWithMap<true>(MapForDesc(desc), record, group);
}

void ConvertGroupByLookup(const RecordDesc& desc, RecordSpan record, const uint8_t* group) {
  ConvertWithMap<false>(MapForDesc(desc), record, group);
}

int16_t v6in(uint32_t type, RecordSpan record, const uint8_t* group) {
  StreamTrace rt("v6in");
  const TypeMap* t = MapFor(type);
  if (t == nullptr) {
    ReportUnknownType("v6in", "v6in", type);
    return rt.Exit<int16_t>(1);
  }
  ConvertWithMap<true>(t, record, group);
  return rt.Exit<int16_t>(0);
}
