// The columns of a record's data line as typed values, for writers other
// than the delimited line (the text and JSON sinks): the same columns and the
// same rule for a value that did not arrive as the line printer's.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "stream/record.h"
#include "stream/record_desc.h"
#include "stream/record_span.h"

struct ColumnValue {
  enum class Kind : uint8_t {
    kMissing,   // did not arrive (an empty DEL column)
    kInteger,   // `integer`
    kUnsigned,  // `natural` (an unsigned 64-bit counter)
    kReal,      // `real`
    kText,      // `text`
    kTime,      // `time`: a point in time
    kElapsed,   // `time`: a duration
  };
  Kind kind = Kind::kMissing;
  int64_t integer = 0;
  uint64_t natural = 0;
  double real = 0;
  const char* text = "";
  dxm_time time{};
};

// Appends a duration as seconds with six decimals ("3.250000").
void AppendElapsed(std::string* out, const dxm_time& t);

// The names of the data columns of a record of type `desc`, in line order,
// as its heading names them (rec num, size and type not included).
std::vector<std::string> ColumnNames(const RecordDesc& desc);

// Calls visit(name, value) for each column of the data line of a record of
// type `desc`, named as its heading names it (a switch block gives its 15
// columns); `record` spans the record's used length.
template <typename Visit>
void ForEachColumn(const RecordDesc& desc, RecordView record, Visit visit);

// The columns of the switch block of field `index`: visit(name, value) for
// each switch's output state and set time, then the node number.
template <typename Visit>
void ForEachSwitchColumn(const RecordDesc& desc, RecordView record, int index, Visit visit);

// One column of a switch block (0 to 14, as the heading orders them) and its name.
ColumnValue SwitchColumnValue(const RecordDesc& desc, RecordView record, int index, int column,
                              char (&name)[64]);

// The typed value of field `index` of `record`.
ColumnValue ColumnValueOf(const RecordDesc& desc, RecordView record, int index);

template <typename Visit>
void ForEachSwitchColumn(const RecordDesc& desc, RecordView record, int index, Visit visit) {
  char name[64];
  for (int column = 0; column < 2 * kSwitchCount + 1; ++column) {
    const ColumnValue v = SwitchColumnValue(desc, record, index, column, name);
    visit(static_cast<const char*>(name), v);
  }
}

template <typename Visit>
void ForEachColumn(const RecordDesc& desc, RecordView record, Visit visit) {
  for (int i = 0; i < desc.fieldCount; ++i) {
    const ColumnKind k = desc.fields[i].column;
    if (k == ColumnKind::NONE) continue;
    if (k == ColumnKind::SWITCH_BLOCK) {
      ForEachSwitchColumn(desc, record, i, visit);
    } else {
      visit(desc.fields[i].name, ColumnValueOf(desc, record, i));
    }
  }
}
