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

void PrtColumns(const RecordDesc& desc, const unsigned char* record) {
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
