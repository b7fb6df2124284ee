// Typed column values: the line printer's rules (which columns print, when a
// value counts as not arrived) without its text form.
#include "output/record_columns.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "output/heading.h"

#include "stream/record_fields.h"
#include "stream/record_strings.h"
#include "stream/sqlca.h"

namespace {

template <typename T>
T LoadAt(const unsigned char* p) {
  // Copying with memcpy reads a T at any byte offset, without needing `p` to be aligned for T.
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

}  // namespace

ColumnValue ColumnValueOf(const RecordDesc& desc, RecordView record, int index) {
  ColumnValue v;
  const FieldDesc& f = desc.fields[index];
  // A record too short for its fixed part gives kMissing, before any field byte is read.
  if (!record.Holds(desc.fixedSize)) return v;
  const unsigned char* p = record.data + f.offset;
  const bool set = FieldIsSet(record.data, desc, index);
  using K = ColumnValue::Kind;
  // The I16 to I64, U64, S and E kinds need the field's set mark. I32_ALWAYS, X, C, EL, F and SC
  // always give a value. TS gives one when its seconds are non-zero.
  switch (f.column) {
    case ColumnKind::I16:
    case ColumnKind::U16:
    case ColumnKind::I32:
    case ColumnKind::U32:
    case ColumnKind::I64:
      if (set) {
        v.kind = K::kInteger;
        v.integer = FieldInteger(record.data, f);
      }
      break;
    case ColumnKind::I32_ALWAYS:
      v.kind = K::kInteger;
      v.integer = FieldInteger(record.data, f);
      break;
    case ColumnKind::U64:
      if (set) {
        v.kind = K::kUnsigned;
        v.natural = LoadAt<uint64_t>(p);
      }
      break;
    case ColumnKind::X:
      v.kind = K::kUnsigned;
      v.natural = *p;
      break;
    case ColumnKind::C: {
      // The text points at this per-thread buffer, so it holds only until the next C column on the
      // same thread.
      static thread_local char one[2];
      one[0] = static_cast<char>(*p);
      one[1] = '\0';
      v.kind = K::kText;
      v.text = one;
      break;
    }
    case ColumnKind::S:
      if (set) {
        v.kind = K::kText;
        v.text = RecordFieldText(record, f);
      }
      break;
    case ColumnKind::TS:
      v.time = LoadAt<dxm_time>(p);
      // Zero seconds marks a time stamp that did not arrive, which keeps the column kMissing.
      if (v.time.seconds != 0) v.kind = K::kTime;
      break;
    case ColumnKind::EL:
      v.kind = K::kElapsed;
      v.time = LoadAt<dxm_time>(p);
      break;
    case ColumnKind::E:
      if (set) {
        v.kind = K::kReal;
        v.real = LoadAt<double>(p);
      }
      break;
    case ColumnKind::F:
      v.kind = K::kReal;
      v.real = LoadAt<double>(p);
      break;
    case ColumnKind::SC:
      v.kind = K::kInteger;
      // Only the sqlcode member of the sqlca at this field is used.
      v.integer = LoadAt<int32_t>(p + offsetof(sqlca, sqlcode));
      break;
    default:
      break;
  }
  return v;
}

ColumnValue SwitchColumnValue(const RecordDesc& desc, RecordView record, int index, int column,
                              char (&name)[64]) {
  ColumnValue v;
  name[0] = '\0';
  if (!record.Holds(desc.fixedSize)) return v;
  dxm_switch_list list;
  std::memcpy(&list, record.data + desc.fields[index].offset, sizeof list);
  const bool valid = FieldIsSet(record.data, desc, index);
  // The last column, 2 * kSwitchCount, is the node number, whose set mark sits in
  // status[kSwitchCount] after the switches' own marks.
  if (column == 2 * kSwitchCount) {
    std::snprintf(name, sizeof name, "node_number");
    if (valid && list.status[kSwitchCount] == kMarkSet) {
      v.kind = ColumnValue::Kind::kInteger;
      v.integer = list.node_number;
    }
    return v;
  }
  // Each switch takes two columns. For example, column 5 gives switch 2, and since 5 is odd it is
  // that switch's set time.
  const dxm_switch_entry& e = list.sw[column / 2];
  if (column % 2 == 0) {
    std::snprintf(name, sizeof name, "%s.output_state", SwitchBlockName(column / 2));
    if (valid && e.status[0] == kMarkSet) {
      v.kind = ColumnValue::Kind::kInteger;
      v.integer = e.output_state;
    }
  } else {
    std::snprintf(name, sizeof name, "%s.switch_set_time", SwitchBlockName(column / 2));
    if (valid && e.switch_set_time.seconds != 0) {
      v.kind = ColumnValue::Kind::kTime;
      v.time = e.switch_set_time;
    }
  }
  return v;
}

std::vector<std::string> ColumnNames(const RecordDesc& desc) {
  std::vector<std::string> names;
  for (int i = 0; i < desc.fieldCount; ++i) {
    const ColumnKind k = desc.fields[i].column;
    // A switch block gives 2 * kSwitchCount + 1 names, in the same order as SwitchColumnValue
    // numbers its columns.
    if (k == ColumnKind::NONE) continue;
    if (k != ColumnKind::SWITCH_BLOCK) {
      names.emplace_back(desc.fields[i].name);
      continue;
    }
    for (int s = 0; s < kSwitchCount; ++s) {
      names.push_back(std::string(SwitchBlockName(s)) + ".output_state");
      names.push_back(std::string(SwitchBlockName(s)) + ".switch_set_time");
    }
    names.emplace_back("node_number");
  }
  return names;
}

void AppendElapsed(std::string* out, const dxm_time& t) {
  char text[32];
  // A negative microsecond count prints as zero, and the modulo keeps six digits. For example,
  // seconds 3 with microsec 250000 gives "3.250000".
  std::snprintf(text, sizeof text, "%u.%06d", t.seconds, t.microsec < 0 ? 0 : t.microsec % 1000000);
  out->append(text);
}
