#include "output/line_printer.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

#include "output/field_format.h"
#include "output/heading.h"
#include "output/out_file.h"
#include "base/diag.h"
#include "output/output_options.h"
#include "stream/record_catalog.h"
#include "stream/per_record_type.h"
#include "stream/record_init.h"


namespace {

// True when the descriptor gives the type a data line.
bool HasDataLine(const RecordDesc* desc) {
  if (desc == nullptr) return false;
  for (uint16_t i = 0; i < desc->fieldCount; ++i) {
    if (desc->fields[i].column != ColumnKind::NONE) return true;
  }
  return false;
}

// True for the columns that print only their separator when their field is
// not set (the marked numbers).
inline bool MarkedNumber(ColumnKind c) {
  switch (c) {
    case ColumnKind::I16:
    case ColumnKind::U16:
    case ColumnKind::I32:
    case ColumnKind::U32:
    case ColumnKind::I64:
    case ColumnKind::U64: return true;
    default: return false;
  }
}

// For each field of a type: how many fields from it on are marked number
// columns, one after the other (0 for any other field).
std::vector<uint16_t> NumberRuns(const RecordDesc& d) {
  std::vector<uint16_t> runs(d.fieldCount, 0);
  for (int i = static_cast<int>(d.fieldCount) - 1; i >= 0; --i) {
    if (!MarkedNumber(d.fields[i].column)) continue;
    const bool nextToo = i + 1 < static_cast<int>(d.fieldCount);
    runs[static_cast<size_t>(i)] = static_cast<uint16_t>(1 + (nextToo ? runs[static_cast<size_t>(i) + 1] : 0));
  }
  return runs;
}

// The columns of the run of unset numbers that starts at field `first`
// (fields without a column among them): only their separators, written at
// once. Returns the run's last field. Within a row of number columns (`runs`,
// the type's NumberRuns, or nullptr) the first set one is found by one
// search of their marks.
uint16_t UnsetNumbers(OutLine& out, const RecordDesc& desc, const uint16_t* runs, const unsigned char* marks,
                      uint16_t first) {
  size_t n = 1;
  uint16_t last = first;
  uint16_t j = static_cast<uint16_t>(first + 1);
  while (j < desc.fieldCount) {
    const ColumnKind c = desc.fields[j].column;
    if (c == ColumnKind::NONE) {
      ++j;
      continue;
    }
    if (!MarkedNumber(c) || marks[j] == kMarkSet) break;
    // Unset number j, and the numbers right after it up to the first set one.
    const uint16_t row = runs != nullptr ? runs[j] : 1;
    const void* set = row > 1 ? std::memchr(marks + j + 1, kMarkSet, row - 1u) : nullptr;
    const auto end = static_cast<uint16_t>(set != nullptr ? static_cast<const unsigned char*>(set) - marks : j + row);
    n += end - j;
    last = static_cast<uint16_t>(end - 1);
    if (set != nullptr) break;
    j = end;
  }
  Separators(out, n);
  return last;
}

}  // namespace

LineModes CurrentLineModes() {
  LineModes m;
  m.del = CurrentOutputOptions().del;
  m.csv = CurrentOutputOptions().csv;
  m.charDel = CurrentOutputOptions().charDel;
  return m;
}

void PrtColumnsByField(const RecordDesc& desc, const unsigned char* record) {
  OutLine& out = CurrentLine();
  if (desc.hasHeader) {
    NumColumn<int32_t>(out, kMarkSet, record + offsetof(dxm_header, size), 7);
    NumColumn<int32_t>(out, kMarkSet, record + offsetof(dxm_header, type), 7);
  }
  const unsigned char* marks = record + desc.statusOffset;
  static const PerRecordType<std::vector<uint16_t>> kRuns(NumberRuns);
  const std::vector<uint16_t>* typeRuns = kRuns.Of(desc);
  const uint16_t* runs = typeRuns != nullptr ? typeRuns->data() : nullptr;
  for (uint16_t i = 0; i < desc.fieldCount; ++i) {
    const FieldDesc& f = desc.fields[i];
    const char mark = static_cast<char>(marks[i]);
    const unsigned char* p = record + f.offset;
    switch (f.column) {
      case ColumnKind::NONE: break;
      // Numeric columns: PrtNum of codes 153..158, inlined for speed.
      // An unset one starts a run of unset numbers: see UnsetNumbers.
      case ColumnKind::I16:
        if (mark != kMarkSet) i = UnsetNumbers(out, desc, runs, marks, i);
        else NumColumn<int16_t>(out, mark, p, 5);
        break;
      case ColumnKind::U16:
        if (mark != kMarkSet) i = UnsetNumbers(out, desc, runs, marks, i);
        else NumColumn<uint16_t>(out, mark, p, 5);
        break;
      case ColumnKind::I32:
        if (mark != kMarkSet) i = UnsetNumbers(out, desc, runs, marks, i);
        else NumColumn<int32_t>(out, mark, p, 7);
        break;
      case ColumnKind::I32_ALWAYS: NumColumn<int32_t>(out, kMarkSet, p, 7); break;
      case ColumnKind::U32:
        if (mark != kMarkSet) i = UnsetNumbers(out, desc, runs, marks, i);
        else NumColumn<uint32_t>(out, mark, p, 7);
        break;
      case ColumnKind::I64:
        if (mark != kMarkSet) i = UnsetNumbers(out, desc, runs, marks, i);
        else NumColumn<int64_t>(out, mark, p, 7);
        break;
      case ColumnKind::U64:
        if (mark != kMarkSet) i = UnsetNumbers(out, desc, runs, marks, i);
        else NumColumn<uint64_t>(out, mark, p, 7);
        break;
      case ColumnKind::S:
        // An unset text after the line's first field in DEL mode: an empty
        // delimited text with its separator, in one append.
        if (char* q = mark != kMarkSet ? DelColumn(out, 2) : nullptr) {
          q[0] = q[1] = LinePrinter().modes.charDel;
          out.Commit(4);
        } else {
          PrtStrAt(mark, Load<dxm_string>(p));
        }
        break;
      case ColumnKind::X: PrtHexByte(out, *p); break;
      case ColumnKind::C: PrtChar(out, static_cast<char>(*p)); break;
      case ColumnKind::TS: PrtTimestamp(out, Load<dxm_time>(p)); break;
      case ColumnKind::EL: ElapsedColumn(out, Load<dxm_time>(p)); break;
      // A counter without a sample leaves its column empty.
      case ColumnKind::E:
        if (mark == kMarkSet) {
          PrtDouble(out, Load<double>(p), true);
        } else {
          PrtSeparator(out);
        }
        break;
      // The f column holds a 64-bit double: its value is printed as such.
      case ColumnKind::F: PrtDouble(out, Load<double>(p), false); break;
      case ColumnKind::SC: PrtSqlCode(out, Load<int32_t>(p + offsetof(sqlca, sqlcode))); break;
      case ColumnKind::SWITCH_BLOCK: PrtSwitches(p, mark); break;
    }
  }
}

namespace {

// The column plan of a record type: its data line as a list of steps made
// once from its descriptor, every field's column kind resolved when the plan
// is made rather than looked at for every record. Runs of number columns
// (the marked numbers and the always-written 32-bit ones, with fields
// without a column left out) are one step each, whose unset columns go out
// as one row of separators; every other column is a step of its own.
enum class StepOp : uint8_t {
  kNumbers,  // a run of number columns (PlanNumber entries first .. first+count)
  kText, kHex, kChar, kTime, kElapsed, kExponent, kFixed, kSqlCode, kSwitches,
};

// One number column of a run: where its value and mark are, and how its
// storage width is read (the value is loaded as 8 bytes and shifted into
// place, so no column kind is looked at while printing).
struct PlanNumber {
  uint16_t offset;
  uint16_t mark;       // index of its status mark
  uint8_t shift;       // 64 minus its width in bits
  bool isSigned;
  bool always;         // written whatever its mark says (i32 always)
  bool wide;           // 8 bytes can be read at its offset inside the fixed part
  uint8_t plainWidth;  // right-aligned width in plain mode
};

struct PlanStep {
  StepOp op;
  bool marksInRow;  // kNumbers: its marks are consecutive and none is always written
  uint16_t offset;  // field offset (kNumbers: index of its first PlanNumber)
  uint16_t mark;    // index of its status mark (kNumbers: none)
  uint16_t count;   // kNumbers: its number of columns
};

struct ColumnPlan {
  std::vector<PlanStep> steps;
  std::vector<PlanNumber> numbers;
};

// Width in bytes and signedness of a number column's storage.
bool NumberColumn(ColumnKind c, int* bytes, bool* isSigned, int* plainWidth) {
  switch (c) {
    case ColumnKind::I16: *bytes = 2; *isSigned = true; *plainWidth = 5; return true;
    case ColumnKind::U16: *bytes = 2; *isSigned = false; *plainWidth = 5; return true;
    case ColumnKind::I32:
    case ColumnKind::I32_ALWAYS: *bytes = 4; *isSigned = true; *plainWidth = 7; return true;
    case ColumnKind::U32: *bytes = 4; *isSigned = false; *plainWidth = 7; return true;
    case ColumnKind::I64: *bytes = 8; *isSigned = true; *plainWidth = 7; return true;
    case ColumnKind::U64: *bytes = 8; *isSigned = false; *plainWidth = 7; return true;
    default: return false;
  }
}

StepOp OtherStep(ColumnKind c) {
  switch (c) {
    case ColumnKind::S: return StepOp::kText;
    case ColumnKind::X: return StepOp::kHex;
    case ColumnKind::C: return StepOp::kChar;
    case ColumnKind::TS: return StepOp::kTime;
    case ColumnKind::EL: return StepOp::kElapsed;
    case ColumnKind::E: return StepOp::kExponent;
    case ColumnKind::F: return StepOp::kFixed;
    case ColumnKind::SC: return StepOp::kSqlCode;
    default: return StepOp::kSwitches;
  }
}

ColumnPlan MakeColumnPlan(const RecordDesc& d) {
  ColumnPlan plan;
  PlanStep* run = nullptr;  // the number run being extended
  for (uint16_t i = 0; i < d.fieldCount; ++i) {
    const FieldDesc& f = d.fields[i];
    if (f.column == ColumnKind::NONE) continue;
    int bytes = 0, plainWidth = 0;
    bool isSigned = false;
    if (!NumberColumn(f.column, &bytes, &isSigned, &plainWidth)) {
      run = nullptr;
      plan.steps.push_back(PlanStep{OtherStep(f.column), false, f.offset, i, 0});
      continue;
    }
    const bool always = f.column == ColumnKind::I32_ALWAYS;
    if (run == nullptr) {
      plan.steps.push_back(PlanStep{StepOp::kNumbers, true, static_cast<uint16_t>(plan.numbers.size()), 0, 0});
      run = &plan.steps.back();
    } else if (always || plan.numbers.back().always || plan.numbers.back().mark + 1 != i) {
      run->marksInRow = false;
    }
    if (always) run->marksInRow = false;
    ++run->count;
    plan.numbers.push_back(PlanNumber{f.offset, i, static_cast<uint8_t>(64 - 8 * bytes), isSigned, always,
                                      f.offset + 8u <= d.fixedSize, static_cast<uint8_t>(plainWidth)});
  }
  return plan;
}

// The value of a number column as its magnitude and sign.
[[gnu::always_inline]] inline uint64_t NumberBits(const PlanNumber& n, const unsigned char* record, bool* negative) {
  uint64_t raw;
  if (__builtin_expect(n.wide, true)) {
    raw = Load<uint64_t>(record + n.offset);
  } else {
    // A column in the last bytes of the fixed part: read its own width only.
    switch (n.shift) {
      case 48: raw = Load<uint16_t>(record + n.offset); break;
      case 32: raw = Load<uint32_t>(record + n.offset); break;
      default: raw = Load<uint64_t>(record + n.offset); break;
    }
  }
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the column plan reads numbers as little-endian words"
#endif
  // The value's own bytes are the low ones: shifted to the top and back,
  // with or without its sign.
  const uint64_t up = raw << n.shift;
  const int64_t withSign = static_cast<int64_t>(up) >> n.shift;
  const bool below = n.isSigned && withSign < 0;
  *negative = below;
  const uint64_t value = n.isSigned ? static_cast<uint64_t>(withSign) : up >> n.shift;
  return below ? uint64_t{0} - value : value;
}

// The separators of `n` unset columns after the line's first field in DEL
// mode (no field count kept: the caller counts the run), 32 at a time by a
// copy of fixed size (a copy of variable size costs more than the bytes).
inline void DelSeparators(OutLine& out, size_t n) {
  static constexpr char kCommas[] = ", , , , , , , , , , , , , , , , , , , , , , , , , , , , , , , , ";
  constexpr size_t kBlock = sizeof kCommas - 1;
  static_assert(kBlock == 64, "32 separators");
  while (n > 0) {
    const size_t k = n < kBlock / 2 ? n : kBlock / 2;
    std::memcpy(out.Reserve(kBlock), kCommas, kBlock);
    out.Commit(2 * k);
    n -= k;
  }
}

// The columns of a number run after the line's first field in DEL mode,
// written eight at a time at one reserved place: each its separator, then
// the digits of a set one. A row of unset columns whose marks are in a row
// is found by one search of their marks and written at once.
void DelNumbers(OutLine& out, const PlanStep& step, const PlanNumber* numbers, const unsigned char* record,
                const unsigned char* marks) {
  constexpr size_t kChunk = 8;
  constexpr size_t kColumnRoom = 3 + decimal_text::kRoom;  // ", ", a sign, the digits
  const PlanNumber* n = numbers + step.offset;
  const PlanNumber* const end = n + step.count;
  while (n != end) {
    const PlanNumber* const chunkEnd = end - n > static_cast<ptrdiff_t>(kChunk) ? n + kChunk : end;
    char* const start = out.Reserve(kChunk * kColumnRoom);
    char* q = start;
    size_t unsetRow = 0;
    for (; n != chunkEnd; ++n) {
      q[0] = ',';
      q[1] = ' ';
      if (!n->always && marks[n->mark] != kMarkSet) {
        if (step.marksInRow) {
          const size_t left = static_cast<size_t>(end - n);
          const void* set = std::memchr(marks + n->mark, kMarkSet, left);
          unsetRow = set != nullptr
                         ? static_cast<size_t>(static_cast<const unsigned char*>(set) - (marks + n->mark))
                         : left;
          break;
        }
        q += 2;
        continue;
      }
      bool negative;
      const uint64_t v = NumberBits(*n, record, &negative);
      q[2] = '-';
      q = decimal_text::WriteDecimal(q + 2 + (negative ? 1 : 0), v);
    }
    out.Commit(static_cast<size_t>(q - start));
    if (unsetRow != 0) {
      DelSeparators(out, unsetRow);
      n += unsetRow;
    }
  }
  LinePrinter().fieldCount = static_cast<uint16_t>(LinePrinter().fieldCount + step.count);
}

// The columns of a number run in any other case (plain mode, or the line's
// first field), one by one as the field-by-field path writes them.
void OtherNumbers(OutLine& out, const PlanStep& step, const PlanNumber* numbers, const unsigned char* record,
                  const unsigned char* marks) {
  const bool del = LinePrinter().modes.del;
  for (const PlanNumber* n = numbers + step.offset; n != numbers + step.offset + step.count; ++n) {
    Separator(out);
    if (!n->always && marks[n->mark] != kMarkSet) continue;
    bool negative;
    const uint64_t v = NumberBits(*n, record, &negative);
    if (negative) {
      PutNumber(out, -static_cast<int64_t>(v - 1) - 1, del ? 0 : n->plainWidth);
    } else {
      PutNumber(out, v, del ? 0 : n->plainWidth);
    }
  }
}

}  // namespace

void PrtColumns(const RecordDesc& desc, const unsigned char* record) {
  static const PerRecordType<ColumnPlan> kPlans(MakeColumnPlan);
  const ColumnPlan* plan = kPlans.Of(desc);
  if (plan == nullptr) {
    PrtColumnsByField(desc, record);
    return;
  }
  OutLine& out = CurrentLine();
  if (desc.hasHeader) {
    NumColumn<int32_t>(out, kMarkSet, record + offsetof(dxm_header, size), 7);
    NumColumn<int32_t>(out, kMarkSet, record + offsetof(dxm_header, type), 7);
  }
  const unsigned char* marks = record + desc.statusOffset;
  const PlanNumber* numbers = plan->numbers.data();
  for (const PlanStep& step : plan->steps) {
    if (step.op == StepOp::kNumbers) {
      if (LinePrinter().modes.del && LinePrinter().fieldCount != 0) {
        DelNumbers(out, step, numbers, record, marks);
      } else {
        OtherNumbers(out, step, numbers, record, marks);
      }
      continue;
    }
    const char mark = static_cast<char>(marks[step.mark]);
    const unsigned char* p = record + step.offset;
    switch (step.op) {
      case StepOp::kNumbers: break;
      case StepOp::kText:
        if (char* q = mark != kMarkSet ? DelColumn(out, 2) : nullptr) {
          q[0] = q[1] = LinePrinter().modes.charDel;
          out.Commit(4);
        } else {
          PrtStrAt(mark, Load<dxm_string>(p));
        }
        break;
      case StepOp::kHex: PrtHexByte(out, *p); break;
      case StepOp::kChar: PrtChar(out, static_cast<char>(*p)); break;
      case StepOp::kTime: PrtTimestamp(out, Load<dxm_time>(p)); break;
      case StepOp::kElapsed: ElapsedColumn(out, Load<dxm_time>(p)); break;
      case StepOp::kExponent:
        if (mark == kMarkSet) {
          PrtDouble(out, Load<double>(p), true);
        } else {
          PrtSeparator(out);
        }
        break;
      case StepOp::kFixed: PrtDouble(out, Load<double>(p), false); break;
      case StepOp::kSqlCode: PrtSqlCode(out, Load<int32_t>(p + offsetof(sqlca, sqlcode))); break;
      case StepOp::kSwitches: PrtSwitches(p, mark); break;
    }
  }
}

int16_t xdprtln(uint32_t type, RecordView record, int /*unused*/) {
  const RecordDesc* desc = FindRecordDesc(type);
  if (!HasDataLine(desc) || record.data == nullptr) {
    ReportUnknownType(" ", "xdprtln", type);
    return 1;
  }
  // The record's room must hold the type's whole fixed part.
  if (!record.Holds(desc->fixedSize)) {
    ReportUnexpectedF("xdprtln", "record of type %u needs %u bytes, only %zu in its buffer", type,
                      static_cast<unsigned>(desc->fixedSize), static_cast<size_t>(record.capacity));
    return 1;
  }
  LinePrinter().record = record;
  PrtColumns(*desc, record.data);
  return 0;
}

int16_t LinePrtEventRec(FILE* out, const void* record, const PrintPosition& position) {
  LinePrinterState& st = LinePrinter();
  st.fieldCount = 0;
  st.out = out;
  st.record = HandedOutRecord(record);
  st.modes = CurrentLineModes();
  if (record == nullptr) {
    ReportUnexpected("no record to print", "LinePrtEventRec");
    return 1;
  }
  if (out == nullptr || OutputFailed()) return kPrintOutputFailed;
  const uint32_t type = Load<uint32_t>(st.record.data + offsetof(dxm_header, type));
  const int32_t counter = position.recordNumber;
  const OutputOptions& opts = CurrentOutputOptions();
  OutLine& line = CurrentLine();

  bool prefix = false;
  if (RecordTypeHas(type, record_prop::HEADING)) {
    const int32_t count = position.countOfType;
    if (DebugLevel() >= 4) {
      TraceF(4, "LinePrtEventRec", "Test for Print Hdr: type:%ld count:%ld", static_cast<long>(type),
             static_cast<long>(count));
    }
    bool due = opts.headingOnTypeChange && type != st.lastType;
    const bool sqlOnlyStmt = opts.sqlOnly && RecordTypeHas(type, record_prop::SQL_ONLY_STMT);
    if (!opts.noHeadings && count == 1 && !sqlOnlyStmt) due = true;
    if (due) {
      line.HoldNextLine();
      PrtHeading(out, record);
      st.fieldCount = 0;
    }
    prefix = !st.modes.del && !opts.sqlOnly;
  }

  line.Begin(out);
  if (prefix) {
    char tmp[64];
    int n = std::snprintf(tmp, sizeof tmp, "%3s%6d)", RecordTypeAbbrev(type), static_cast<int>(counter));
    if (n > 0) line.Put(tmp, n < static_cast<int>(sizeof tmp) ? static_cast<size_t>(n) : sizeof tmp - 1);
  }
  if (st.modes.del) {
    PrtSeparator(line);
    PutNumber(line, static_cast<uint32_t>(counter), 0);
  }
  const int16_t rc = xdprtln(type, st.record, 0);
  st.lastType = type;
  if (!line.End()) return kPrintOutputFailed;
  return rc;
}
