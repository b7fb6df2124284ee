// The one converter of raw fixed-layout records and its layout tables.
#include "stream/raw_layout.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "stream/byte_swap.h"
#include "stream/record.h"
#include "stream/record_fields.h"
#include "stream/record_init.h"
#include "stream/small_key_index.h"

namespace {

#define RAW_LAYOUT(INPUT, TYPE, REC, INIT) constexpr RawField REC##_raw[] = {
#define RAW_FIELD(REC, NAME, POS, KIND, WIDTH, SINCE) \
  {POS, WIDTH, RawKind::KIND, SINCE, static_cast<uint16_t>(REC##_field::NAME)},
#define END_RAW_LAYOUT(REC) };
#include "stream/v5_event_layouts.def"
#include "stream/config_layouts.def"
#undef RAW_LAYOUT
#undef RAW_FIELD
#undef END_RAW_LAYOUT

#define RAW_LAYOUT(INPUT, TYPE, REC, INIT) \
  {INPUT, TYPE, #REC, INIT != 0, REC##_raw,  \
   static_cast<uint16_t>(sizeof(REC##_raw) / sizeof(RawField))},
#define RAW_FIELD(REC, NAME, POS, KIND, WIDTH, SINCE)
#define END_RAW_LAYOUT(REC)
constexpr RawLayout kLayouts[] = {
#include "stream/v5_event_layouts.def"
#include "stream/config_layouts.def"
};
#undef RAW_LAYOUT
#undef RAW_FIELD
#undef END_RAW_LAYOUT

// The input's length and type words: converted by the caller, who needs them first.
constexpr size_t kRawHeaderSize = 8;

constexpr int kLayoutCount = static_cast<int>(sizeof(kLayouts) / sizeof(kLayouts[0]));

// Input types below 128 are found by index (every fixed record looks its
// layout up); others by binary search.
constexpr SmallKeyIndex<128> kInputIndex(kLayouts, [](const RawLayout& l) { return l.inputType; });

// Whether a field is carried by inputs of `dataVersion`.
inline bool Present(const RawField& f, uint32_t dataVersion) { return dataVersion >= f.since; }

// Bytes at a field's position that the field itself occupies.
inline size_t Extent(const RawField& f) {
  return f.kind == RawKind::TEXT_AT ? 2u * f.width : f.width;
}

// Reads an unsigned integer of `width` bytes (1, 2, 4 or 8) in this machine's order.
uint64_t LoadUnsigned(const uint8_t* p, size_t width) {
  switch (width) {
    case 1: return p[0];
    case 2: { uint16_t v; std::memcpy(&v, p, 2); return v; }
    case 4: { uint32_t v; std::memcpy(&v, p, 4); return v; }
    default: { uint64_t v; std::memcpy(&v, p, 8); return v; }
  }
}

// The same value read as signed (sign-extended from its width).
int64_t LoadSigned(const uint8_t* p, size_t width) {
  switch (width) {
    case 1: return static_cast<int8_t>(p[0]);
    case 2: { int16_t v; std::memcpy(&v, p, 2); return v; }
    case 4: { int32_t v; std::memcpy(&v, p, 4); return v; }
    default: { int64_t v; std::memcpy(&v, p, 8); return v; }
  }
}

// Stores an integer into a field of integer type T: a value of the field's
// own width keeps its bits, a narrower one is sign- or zero-extended, a wider
// one saturates at the field's range.
template <typename T>
void StoreInt(void* record, const FieldDesc& fd, bool isSigned, int64_t s, uint64_t u,
              size_t width) {
  T value;
  if (width == sizeof(T)) {
    value = static_cast<T>(u);  // same width: the bits as they are
  } else if (isSigned && s < 0) {
    value = std::numeric_limits<T>::is_signed
                ? static_cast<T>(std::max<int64_t>(s, static_cast<int64_t>(std::numeric_limits<T>::min())))
                : T{0};
  } else {
    const uint64_t v = isSigned ? static_cast<uint64_t>(s) : u;
    value = static_cast<T>(std::min<uint64_t>(v, static_cast<uint64_t>(std::numeric_limits<T>::max())));
  }
  SetField(record, fd, value);
}

// Stores a raw number into the field by the field's storage kind; false when
// the field cannot hold a number.
bool StoreNumber(void* record, const FieldDesc& fd, const RawField& f, const uint8_t* p) {
  if (f.kind == RawKind::F64 || f.kind == RawKind::F32) {
    double d;
    if (f.kind == RawKind::F32) {
      float narrow;
      std::memcpy(&narrow, p, sizeof narrow);
      d = narrow;
    } else {
      std::memcpy(&d, p, sizeof d);
    }
    if (fd.storage == StorageKind::DOUBLE) return SetField(record, fd, d);
    const double clamped = std::isnan(d) ? 0.0 : d;
    const int64_t s = clamped <= -9.2e18 ? std::numeric_limits<int64_t>::min()
                      : clamped >= 9.2e18 ? std::numeric_limits<int64_t>::max()
                                          : static_cast<int64_t>(clamped);
    RawField asInt = f;
    asInt.kind = RawKind::I64;
    asInt.width = 8;
    uint8_t bytes[8];
    std::memcpy(bytes, &s, 8);
    return StoreNumber(record, fd, asInt, bytes);
  }
  const bool isSigned = f.kind == RawKind::I8 || f.kind == RawKind::I16 ||
                        f.kind == RawKind::I32 || f.kind == RawKind::I64;
  const size_t width = f.width;
  const uint64_t u = LoadUnsigned(p, width);
  const int64_t s = LoadSigned(p, width);
  switch (fd.storage) {
    case StorageKind::U8: StoreInt<uint8_t>(record, fd, isSigned, s, u, width); return true;
    case StorageKind::I8: StoreInt<int8_t>(record, fd, isSigned, s, u, width); return true;
    case StorageKind::CHAR: StoreInt<char>(record, fd, isSigned, s, u, width); return true;
    case StorageKind::U16: StoreInt<uint16_t>(record, fd, isSigned, s, u, width); return true;
    case StorageKind::I16: StoreInt<int16_t>(record, fd, isSigned, s, u, width); return true;
    case StorageKind::U32: StoreInt<uint32_t>(record, fd, isSigned, s, u, width); return true;
    case StorageKind::I32: StoreInt<int32_t>(record, fd, isSigned, s, u, width); return true;
    case StorageKind::U64: StoreInt<uint64_t>(record, fd, isSigned, s, u, width); return true;
    case StorageKind::I64: StoreInt<int64_t>(record, fd, isSigned, s, u, width); return true;
    case StorageKind::DOUBLE:
      return SetField(record, fd, isSigned ? static_cast<double>(s) : static_cast<double>(u));
    default: return false;
  }
}

// Copies a TEXT_AT text: false when its offset or length leaves the input.
bool CopyTextAt(RecordSpan record, const FieldDesc& fd, const RawField& f, const uint8_t* input,
                size_t length) {
  const size_t len = static_cast<size_t>(LoadUnsigned(input + f.position, f.width));
  const size_t off = static_cast<size_t>(LoadUnsigned(input + f.position + f.width, f.width));
  if (off > length || len > length - off) return false;
  AppendText(record, fd, reinterpret_cast<const char*>(input + off), len);
  return true;
}

// How one field is copied, decided once per layout: the common cases (same
// width, a wider field) become plain byte copies and extensions.
enum class Op : uint8_t {
  kSkip, kCopy4, kWiden4To8, kCopy, kZeroExtend, kSignExtend, kNumber, kTime, kText, kTextAt, kSqlca
};

// One field of a layout's copy plan.
struct Step {
  Op op;
  uint8_t since;      // data version from which the input carries it
  uint8_t srcWidth;   // bytes read from the input
  uint8_t dstWidth;   // bytes written to the record
  uint16_t position;  // input position
  uint16_t index;     // field index (and its mark)
  uint16_t offset;    // the field's offset in the record
  const RawField* raw;  // the layout row
};

// Highest data version a layout row may name in `since` for the plan's lengths.
constexpr uint32_t kMaxSince = 15;

// A field filled by a fixed copy: a 4-byte number as it is or widened to 8
// bytes, or a time's two words.
struct Copy {
  uint16_t position;  // input position
  uint16_t offset;    // the field's offset in the record
  uint16_t index;     // field index (and its mark)
};

// The copy plan of a layout: its steps and the input length each version needs.
struct Plan {
  const RecordDesc* desc = nullptr;
  std::unique_ptr<Step[]> steps;
  uint16_t count = 0;
  uint8_t newestSince = 0;  // the highest `since` of its steps
  size_t needed[kMaxSince + 1] = {};
  // The same steps for an input of the newest data version, where none is
  // skipped, sorted by kind: the copies of 4 bytes, the widenings and the
  // times run in tight loops, the rest in their order. Empty (`split` false)
  // when a field takes two steps, whose order then decides which one it keeps.
  bool split = false;
  std::vector<Copy> copy4;
  std::vector<Copy> widen;
  std::vector<Copy> times;
  std::vector<Step> rest;
  // The record's text fields, when the layout initialises its record: the
  // texts are appended from the end of the fixed part, and a text field the
  // input did not fill gets an empty text after them.
  std::vector<uint16_t> texts;
};

bool IsSignedKind(RawKind k) {
  return k == RawKind::I8 || k == RawKind::I16 || k == RawKind::I32 || k == RawKind::I64;
}

bool IsIntegerStorage(StorageKind k) {
  switch (k) {
    case StorageKind::U8: case StorageKind::I8: case StorageKind::CHAR: case StorageKind::U16:
    case StorageKind::I16: case StorageKind::U32: case StorageKind::I32: case StorageKind::U64:
    case StorageKind::I64:
      return true;
    default:
      return false;
  }
}

// The operation that copies raw field `f` into record field `fd`.
Op OpFor(const RawField& f, const FieldDesc& fd) {
  switch (f.kind) {
    case RawKind::TIME:
      return fd.storage == StorageKind::TIME || fd.storage == StorageKind::ELAPSED ? Op::kTime : Op::kSkip;
    case RawKind::TEXT: return fd.storage == StorageKind::STRING ? Op::kText : Op::kSkip;
    case RawKind::TEXT_AT:
      return fd.storage == StorageKind::STRING && (f.width == 2 || f.width == 4) ? Op::kTextAt : Op::kSkip;
    case RawKind::SQLCA:
      return fd.storage == StorageKind::SQLCA && f.width == sizeof(sqlca) ? Op::kSqlca : Op::kSkip;
    case RawKind::F64: return f.width == 8 ? Op::kNumber : Op::kSkip;
    default: break;
  }
  if (f.width != 1 && f.width != 2 && f.width != 4 && f.width != 8) return Op::kSkip;
  if (fd.storage == StorageKind::DOUBLE) return Op::kNumber;
  if (!IsIntegerStorage(fd.storage)) return Op::kSkip;
  const size_t dst = StorageBytes(fd.storage);
  if (dst == f.width) return dst == 4 ? Op::kCopy4 : Op::kCopy;
  if (dst == 8 && f.width == 4 && !IsSignedKind(f.kind)) return Op::kWiden4To8;
  if (dst > f.width) return IsSignedKind(f.kind) ? Op::kSignExtend : Op::kZeroExtend;
  return Op::kNumber;  // narrower field: saturates
}

void BuildPlan(const RawLayout& l, Plan* plan) {
  plan->desc = FindRecordDesc(l.recordType);
  plan->steps.reset(new Step[l.fieldCount == 0 ? 1 : l.fieldCount]);
  for (uint16_t i = 0; i < l.fieldCount; ++i) {
    const RawField& f = l.fields[i];
    Step& st = plan->steps[plan->count];
    for (uint32_t v = 0; v <= kMaxSince; ++v) {
      if (Present(f, v)) plan->needed[v] = std::max(plan->needed[v], f.position + Extent(f));
    }
    if (plan->desc == nullptr || f.field >= plan->desc->fieldCount) continue;
    const FieldDesc& fd = plan->desc->fields[f.field];
    st.op = OpFor(f, fd);
    if (st.op == Op::kSkip) continue;
    st.since = f.since;
    plan->newestSince = std::max(plan->newestSince, st.since);
    st.raw = &f;
    st.srcWidth = static_cast<uint8_t>(f.width > 8 ? 0 : f.width);  // numbers only
    st.dstWidth = static_cast<uint8_t>(StorageBytes(fd.storage));
    st.position = f.position;
    st.index = f.field;
    st.offset = fd.offset;
    ++plan->count;
  }
  if (plan->desc != nullptr && l.initialise && plan->desc->hasHeader) {
    for (uint16_t i = 0; i < plan->desc->fieldCount; ++i) {
      if (plan->desc->fields[i].storage == StorageKind::STRING) plan->texts.push_back(i);
    }
  }
  std::vector<bool> taken(plan->desc != nullptr ? plan->desc->fieldCount : 0, false);
  for (uint16_t i = 0; i < plan->count; ++i) {
    const Step& st = plan->steps[i];
    if (taken[st.index]) return;  // not split
    taken[st.index] = true;
    if (st.op == Op::kCopy4) {
      plan->copy4.push_back(Copy{st.position, st.offset, st.index});
    } else if (st.op == Op::kWiden4To8) {
      plan->widen.push_back(Copy{st.position, st.offset, st.index});
    } else if (st.op == Op::kTime) {
      plan->times.push_back(Copy{st.position, st.offset, st.index});
    } else {
      plan->rest.push_back(st);
    }
  }
  plan->split = true;
}

// The plan of layout number `i` of the table, built on first use.
const Plan& PlanOf(const RawLayout& l) {
  static Plan plans[kLayoutCount == 0 ? 1 : kLayoutCount];
  static const bool built = [] {
    for (int i = 0; i < kLayoutCount; ++i) BuildPlan(kLayouts[i], &plans[i]);
    return true;
  }();
  (void)built;
  return plans[&l - kLayouts];
}

// Whether `l` is one of the table's layouts (a plan exists for it).
bool InTable(const RawLayout& l) { return &l >= kLayouts && &l < kLayouts + kLayoutCount; }

// Copies a time (seconds, microseconds) from `p` into the time field at `at`.
inline void CopyTime(uint8_t* at, const uint8_t* p) {
  dxm_time t{};
  std::memcpy(&t.seconds, p, 4);
  std::memcpy(&t.microsec, p + 4, 4);
  std::memcpy(at, &t, sizeof t);
}

// Writes the low `width` bytes' worth of `v` (1, 2, 4 or 8) at `p`.
inline void StoreWidth(uint8_t* p, uint64_t v, size_t width) {
  switch (width) {
    case 1: { const uint8_t x = static_cast<uint8_t>(v); std::memcpy(p, &x, 1); break; }
    case 2: { const uint16_t x = static_cast<uint16_t>(v); std::memcpy(p, &x, 2); break; }
    case 4: { const uint32_t x = static_cast<uint32_t>(v); std::memcpy(p, &x, 4); break; }
    default: std::memcpy(p, &v, 8); break;
  }
}

// Gives every text field of the plan the converter did not fill (its mark
// unset) one shared empty text appended after the record's texts.
void PointUnfilledTextsAtEmpty(const Plan& plan, RecordSpan record) {
  const RecordDesc& desc = *plan.desc;
  const char* status = reinterpret_cast<const char*>(record.data + desc.statusOffset);
  bool appended = false;
  uint16_t emptyAt = 0;
  for (uint16_t index : plan.texts) {
    if (status[index] == kMarkSet) continue;
    const FieldDesc& fd = desc.fields[index];
    if (!appended) {
      AppendText(record, fd, "", 0);
      std::memcpy(&emptyAt, record.data + fd.offset, sizeof emptyAt);
      appended = true;
    } else {
      std::memcpy(record.data + fd.offset, &emptyAt, sizeof emptyAt);
    }
  }
}

}  // namespace

const RawLayout* FindRawLayout(uint32_t inputType) {
  int i;
  if (kInputIndex.Covers(inputType, &i)) return i < 0 ? nullptr : &kLayouts[i];
  const RawLayout* end = kLayouts + kLayoutCount;
  const RawLayout* it = std::lower_bound(
      kLayouts, end, inputType, [](const RawLayout& l, uint32_t t) { return l.inputType < t; });
  return (it != end && it->inputType == inputType) ? it : nullptr;
}

const RawLayout* AllRawLayouts(int* count) {
  if (count) *count = kLayoutCount;
  return kLayouts;
}

size_t RawLayoutLength(const RawLayout& layout, uint32_t dataVersion) {
  if (InTable(layout)) return PlanOf(layout).needed[std::min(dataVersion, kMaxSince)];
  size_t needed = 0;
  for (uint16_t i = 0; i < layout.fieldCount; ++i) {
    const RawField& f = layout.fields[i];
    if (Present(f, dataVersion)) needed = std::max(needed, f.position + Extent(f));
  }
  return needed;
}

AppendStatus CopyTrimmed(RecordSpan record, const FieldDesc& field, const char* source, size_t width) {
  return AppendTrimmed(record, field, source, width);
}

RawOutcome ConvertRawRecord(const RawLayout& layout, RecordSpan record, const uint8_t* input,
                            size_t length, uint32_t dataVersion) {
  RawOutcome outcome;
  if (!InTable(layout)) {
    outcome.result = RawResult::kNoRecord;
    return outcome;
  }
  const Plan& plan = PlanOf(layout);
  const size_t needed = plan.needed[std::min(dataVersion, kMaxSince)];
  if (input == nullptr || length < needed) {
    outcome.result = RawResult::kShort;
    outcome.needed = needed;
    return outcome;
  }
  const RecordDesc* desc = plan.desc;
  // The fixed part is written directly: the record's room must hold it.
  if (desc == nullptr || !record.Holds(desc->fixedSize) ||
      (layout.initialise && InitRecord(record, layout.recordType) != 0)) {
    outcome.result = RawResult::kNoRecord;
    return outcome;
  }
  uint8_t* rec = record.data;
  char* status = reinterpret_cast<char*>(rec + desc->statusOffset);
  // The initialiser leaves a shared empty text after the fixed part; the
  // input's texts start there instead, so the record's size is the fixed
  // part and its texts, and text fields left unfilled are given an empty
  // text at the end.
  if (!plan.texts.empty()) {
    const uint32_t fixed = desc->fixedSize;
    std::memcpy(rec + offsetof(dxm_header, size), &fixed, 4);
  }
  // Inputs of the newest data version carry every field: no step is skipped.
  const bool every = dataVersion >= plan.newestSince;
  // Plan pointers and counts are kept in locals: the record's stores could
  // otherwise alias the plan and force a reload per step.
  const Step* steps = plan.steps.get();
  size_t count = plan.count;
  if (every && plan.split) {
    const Copy* const copy4 = plan.copy4.data();
    for (size_t i = 0, n = plan.copy4.size(); i < n; ++i) {
      std::memcpy(rec + copy4[i].offset, input + copy4[i].position, 4);
      status[copy4[i].index] = kMarkSet;
    }
    const Copy* const widen = plan.widen.data();
    for (size_t i = 0, n = plan.widen.size(); i < n; ++i) {
      uint32_t v;
      std::memcpy(&v, input + widen[i].position, 4);
      const uint64_t w = v;
      std::memcpy(rec + widen[i].offset, &w, 8);
      status[widen[i].index] = kMarkSet;
    }
    const Copy* const times = plan.times.data();
    for (size_t i = 0, n = plan.times.size(); i < n; ++i) {
      CopyTime(rec + times[i].offset, input + times[i].position);
    }
    steps = plan.rest.data();
    count = plan.rest.size();
  }
  for (size_t i = 0; i < count; ++i) {
    const Step& st = steps[i];
    if (!every && dataVersion < st.since) continue;
    const uint8_t* p = input + st.position;
    // The two copies nearly every number of an event record takes.
    if (st.op == Op::kCopy4) {
      std::memcpy(rec + st.offset, p, 4);
      status[st.index] = kMarkSet;
      continue;
    }
    if (st.op == Op::kWiden4To8) {
      uint32_t v;
      std::memcpy(&v, p, 4);
      const uint64_t w = v;
      std::memcpy(rec + st.offset, &w, 8);
      status[st.index] = kMarkSet;
      continue;
    }
    const FieldDesc& fd = desc->fields[st.index];
    switch (st.op) {
      case Op::kCopy: std::memcpy(rec + fd.offset, p, st.srcWidth); break;
      case Op::kZeroExtend: StoreWidth(rec + fd.offset, LoadUnsigned(p, st.srcWidth), st.dstWidth); break;
      case Op::kSignExtend:
        StoreWidth(rec + fd.offset, static_cast<uint64_t>(LoadSigned(p, st.srcWidth)), st.dstWidth);
        break;
      case Op::kNumber: StoreNumber(rec, fd, *st.raw, p); break;
      case Op::kTime: CopyTime(rec + fd.offset, p); continue;  // a time carries no mark of its own
      case Op::kText: CopyTrimmed(record, fd, reinterpret_cast<const char*>(p), st.raw->width); break;
      case Op::kTextAt: {
        if (!CopyTextAt(record, fd, *st.raw, input, length)) {
          outcome.result = RawResult::kTextOutside;
          outcome.field = st.index;
          continue;
        }
        break;
      }
      case Op::kSqlca: std::memcpy(rec + fd.offset, p, sizeof(sqlca)); break;
      default: continue;
    }
    status[st.index] = kMarkSet;
  }
  PointUnfilledTextsAtEmpty(plan, record);
  if (desc->hasHeader) {
    const uint32_t type = layout.recordType;
    std::memcpy(rec + offsetof(dxm_header, type), &type, 4);
  }
  return outcome;
}

void SwapRawFields(const RawLayout& layout, uint8_t* input, size_t length, uint32_t dataVersion) {
  if (input == nullptr) return;
  for (uint16_t i = 0; i < layout.fieldCount; ++i) {
    const RawField& f = layout.fields[i];
    const size_t extent = Extent(f);
    if (!Present(f, dataVersion) || f.position < kRawHeaderSize || f.position > length ||
        extent > length - f.position) {
      continue;
    }
    uint8_t* p = input + f.position;
    switch (f.kind) {
      case RawKind::TEXT: case RawKind::U8: case RawKind::I8: break;
      case RawKind::TIME: SwapInPlace(p, 4); SwapInPlace(p + 4, 4); break;
      case RawKind::TEXT_AT: SwapInPlace(p, f.width); SwapInPlace(p + f.width, f.width); break;
      case RawKind::SQLCA:
        SwapInPlace(p + offsetof(sqlca, sqlcabc), 4);
        SwapInPlace(p + offsetof(sqlca, sqlcode), 4);
        SwapInPlace(p + offsetof(sqlca, sqlerrml), 2);
        for (int k = 0; k < 6; ++k) SwapInPlace(p + offsetof(sqlca, sqlerrd) + 4 * k, 4);
        break;
      default: SwapInPlace(p, f.width); break;
    }
  }
}
