#include "output/line_printer.h"

#include <charconv>
#include <cstddef>
#include <cstring>

#include "acquire/mon_info.h"
#include "output/heading.h"
#include "output/out_file.h"
#include "run/diag.h"
#include "run/parms.h"
#include "stream/record_catalog.h"
#include "stream/record_init.h"
#include "stream/record_strings.h"

LinePrinterState g_linePrinter;

namespace {

// Record types below this one get the heading test and the plain-mode prefix.
constexpr uint32_t kFirstTypeWithoutHeading = 115;

template <typename T>
T Load(const unsigned char* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

bool Printable(unsigned char c) { return c >= 32 && c <= 126; }

// The separator of the next field (inline form of PrtSeparator).
inline void Separator(OutLine& out) {
  if (g_linePrinter.fieldCount++ == 0) return;
  if (g_linePrinter.modes.del) {
    out.Put2(',', ' ');
  } else {
    out.Put(' ');
  }
}

// Appends the decimal text of `v`, right-aligned in `width` characters.
template <typename T>
void PutNumber(OutLine& out, T v, int width) {
  if (width == 0) {
    char* p = out.Reserve(24);
    out.Commit(static_cast<size_t>(std::to_chars(p, p + 24, v).ptr - p));
    return;
  }
  char tmp[24];
  char* e = std::to_chars(tmp, tmp + sizeof tmp, v).ptr;
  int n = static_cast<int>(e - tmp);
  char* p = out.Reserve(48);
  int pad = width > n ? width - n : 0;
  std::memset(p, ' ', static_cast<size_t>(pad));
  std::memcpy(p + pad, tmp, static_cast<size_t>(n));
  out.Commit(static_cast<size_t>(pad + n));
}

// Appends `v` as lower-case hexadecimal without leading zeros.
void PutHex(char* tmp, unsigned v) {
  static const char kDigits[] = "0123456789abcdef";
  if (v >= 16) {
    tmp[0] = kDigits[(v >> 4) & 0xF];
    tmp[1] = kDigits[v & 0xF];
    tmp[2] = '\0';
  } else {
    tmp[0] = kDigits[v & 0xF];
    tmp[1] = '\0';
  }
}

// A numeric column of storage type T (the body of PrtNum for one code).
template <typename T>
inline void NumColumn(OutLine& out, char status, const unsigned char* p, int plainWidth) {
  Separator(out);
  if (status != kMarkSet) return;
  PutNumber(out, Load<T>(p), g_linePrinter.modes.del ? 0 : plainWidth);
}

// Elapsed time: the seconds, then the microseconds as at least six digits.
void PutElapsed(OutLine& out, const dxm_time& t) {
  PutNumber(out, t.seconds, 0);
  char tmp[16];
  char* e = std::to_chars(tmp, tmp + sizeof tmp, static_cast<uint32_t>(t.microsec)).ptr;
  int n = static_cast<int>(e - tmp);
  for (int i = n; i < 6; ++i) out.Put('0');
  out.Put(tmp, static_cast<size_t>(n));
}

// A time stamp column: the text, enclosed in CharDel in DEL mode without CSV.
void PrtTimestamp(OutLine& out, const dxm_time& t) {
  PrtSeparator(out);
  const LineModes& m = g_linePrinter.modes;
  const bool enclose = m.del && !m.csv;
  if (enclose) out.Put(m.charDel);
  if (t.seconds != 0) {
    FmtTimestamp(g_linePrinter.tsText, t.seconds, t.microsec);
    out.Put(g_linePrinter.tsText, std::strlen(g_linePrinter.tsText));
  }
  if (enclose) out.Put(m.charDel);
}

// A formatted-output conversion of a double (" %7e", " %e", " %7f", " %f").
void PrtDouble(OutLine& out, double v, bool exponent) {
  PrtSeparator(out);
  const bool del = g_linePrinter.modes.del;
  const char* fmt = exponent ? (del ? " %e" : " %7e") : (del ? " %f" : " %7f");
  char tmp[400];
  int n = std::snprintf(tmp, sizeof tmp, fmt, v);
  if (n < 0) return;
  out.Put(tmp, n < static_cast<int>(sizeof tmp) ? static_cast<size_t>(n) : sizeof tmp - 1);
}

// The SQL code of an sqlca column (" %+4d" plain, " %+d" DEL).
void PrtSqlCode(OutLine& out, int32_t code) {
  PrtSeparator(out);
  char tmp[16];
  int n = std::snprintf(tmp, sizeof tmp, g_linePrinter.modes.del ? " %+d" : " %+4d", code);
  if (n > 0) out.Put(tmp, static_cast<size_t>(n));
}

// An x column: the byte in hexadecimal through PrtText.
void PrtHexByte(OutLine& out, unsigned char v) {
  char tmp[4];
  PutHex(tmp, v);
  PrtText(out, tmp);
}

// True when the descriptor gives the type a data line.
bool HasDataLine(const RecordDesc* desc) {
  if (desc == nullptr) return false;
  for (uint16_t i = 0; i < desc->fieldCount; ++i) {
    if (desc->fields[i].column != ColumnKind::NONE) return true;
  }
  return false;
}

}  // namespace

LineModes CurrentLineModes() {
  LineModes m;
  m.del = g_parms.delFormat != 0;
  m.csv = g_parms.csvFormat != 0;
  m.charDel = g_parms.charDel;
  return m;
}

void PrtSeparator(OutLine& out) { Separator(out); }

void PrtNum(char status, const void* value, int code, int /*size*/) {
  OutLine& out = g_outLine;
  PrtSeparator(out);
  if (status != kMarkSet || value == nullptr) return;
  const auto* p = static_cast<const unsigned char*>(value);
  const bool plain = !g_linePrinter.modes.del;
  switch (code) {
    case kNumI16: PutNumber(out, Load<int16_t>(p), plain ? 5 : 0); break;
    case kNumU16: PutNumber(out, Load<uint16_t>(p), plain ? 5 : 0); break;
    case kNumI32: PutNumber(out, Load<int32_t>(p), plain ? 7 : 0); break;
    case kNumU32: PutNumber(out, Load<uint32_t>(p), plain ? 7 : 0); break;
    case kNumI64: PutNumber(out, Load<int64_t>(p), plain ? 7 : 0); break;
    case kNumU64: PutNumber(out, Load<uint64_t>(p), plain ? 7 : 0); break;
    default: break;
  }
}

void PrtStrAt(char status, uint16_t offset) {
  const char* text = status == kMarkSet ? RecordText(g_linePrinter.record, offset) : "";
  PrtStr(g_outLine, text);
}

void PrtStr(OutLine& out, const char* text) {
  PrtSeparator(out);
  PrtDelimited(out, text, g_linePrinter.modes.del ? static_cast<unsigned char>(g_linePrinter.modes.charDel)
                                                  : kNoDelimiter);
}

void PrtText(OutLine& out, const char* text) {
  PrtSeparator(out);
  const LineModes& m = g_linePrinter.modes;
  if (m.del) {
    out.Put(m.charDel);
    PrtBlankSub(out, text, ' ');
    out.Put(m.charDel);
  } else {
    PrtBlankSub(out, text, '-');
  }
}

void PrtChar(OutLine& out, char c) {
  PrtSeparator(out);
  out.Put(' ');
  const LineModes& m = g_linePrinter.modes;
  if (m.del) out.Put(m.charDel);
  out.Put(c);
  if (m.del) out.Put(m.charDel);
}

int PrtDelimited(OutLine& out, const char* text, int delimiter) {
  const auto* s = reinterpret_cast<const unsigned char*>(text ? text : "");
  if (delimiter == kNoDelimiter) {
    if (*s == '\0') {
      out.Put('-');
      return 0;
    }
  } else {
    out.Put(static_cast<char>(delimiter));
  }
  int written = 0;
  const unsigned char* run = s;  // start of bytes that go out unchanged
  for (; *s != '\0'; ++s) {
    const unsigned char c = *s;
    const bool plainBlank = delimiter == kNoDelimiter && c == ' ';
    const bool isDelim = delimiter != kNoDelimiter && c == static_cast<unsigned char>(delimiter);
    if (Printable(c) && !plainBlank && !isDelim) continue;
    out.Put(reinterpret_cast<const char*>(run), static_cast<size_t>(s - run));
    if (isDelim) {
      out.Put(static_cast<char>(c));
      out.Put(static_cast<char>(c));
      ++written;
    } else {
      out.Put(plainBlank ? '-' : '.');
    }
    run = s + 1;
  }
  out.Put(reinterpret_cast<const char*>(run), static_cast<size_t>(s - run));
  written += static_cast<int>(s - reinterpret_cast<const unsigned char*>(text ? text : ""));
  if (delimiter != kNoDelimiter) out.Put(static_cast<char>(delimiter));
  return written;
}

void PrtBlankSub(OutLine& out, const char* text, char substitute) {
  const auto* s = reinterpret_cast<const unsigned char*>(text ? text : "");
  if (*s == '\0') {
    if (substitute != ' ') out.Put(substitute);
    return;
  }
  for (; *s != '\0'; ++s) {
    const unsigned char c = *s;
    if (c == ' ') {
      out.Put(substitute);
    } else if (Printable(c)) {
      out.Put(static_cast<char>(c));
    } else {
      out.Put('.');
    }
  }
}

void PrtSwitches(const unsigned char* block, char mark) {
  OutLine& out = g_outLine;
  const bool valid = mark == kMarkSet;
  const dxm_switch_list list = Load<dxm_switch_list>(block);
  for (int i = 0; i < kSwitchCount; ++i) {
    const dxm_switch_entry& e = list.sw[i];
    PrtNum(valid ? e.status[0] : kMarkUnset, &e.output_state, kNumU32, 4);
    dxm_time t = valid ? e.switch_set_time : dxm_time{0, 0, 0};
    PrtTimestamp(out, t);
  }
  PrtNum(valid ? list.status[kSwitchCount] : kMarkUnset, &list.node_number, kNumI16, 2);
}

void PrtColumns(const RecordDesc& desc, const unsigned char* record) {
  OutLine& out = g_outLine;
  if (desc.hasHeader) {
    PrtNum(kMarkSet, record + offsetof(dxm_header, size), kNumI32, 4);
    PrtNum(kMarkSet, record + offsetof(dxm_header, type), kNumI32, 4);
  }
  const unsigned char* marks = record + desc.statusOffset;
  for (uint16_t i = 0; i < desc.fieldCount; ++i) {
    const FieldDesc& f = desc.fields[i];
    const char mark = static_cast<char>(marks[i]);
    const unsigned char* p = record + f.offset;
    switch (f.column) {
      case ColumnKind::NONE: break;
      // Numeric columns: PrtNum of codes 153..158, inlined for speed.
      case ColumnKind::I16: NumColumn<int16_t>(out, mark, p, 5); break;
      case ColumnKind::U16: NumColumn<uint16_t>(out, mark, p, 5); break;
      case ColumnKind::I32: NumColumn<int32_t>(out, mark, p, 7); break;
      case ColumnKind::I32_ALWAYS: NumColumn<int32_t>(out, kMarkSet, p, 7); break;
      case ColumnKind::U32: NumColumn<uint32_t>(out, mark, p, 7); break;
      case ColumnKind::I64: NumColumn<int64_t>(out, mark, p, 7); break;
      case ColumnKind::U64: NumColumn<uint64_t>(out, mark, p, 7); break;
      case ColumnKind::S: PrtStrAt(mark, Load<dxm_string>(p)); break;
      case ColumnKind::X: PrtHexByte(out, *p); break;
      case ColumnKind::C: PrtChar(out, static_cast<char>(*p)); break;
      case ColumnKind::TS: PrtTimestamp(out, Load<dxm_time>(p)); break;
      case ColumnKind::EL: PrtSeparator(out); PutElapsed(out, Load<dxm_time>(p)); break;
      case ColumnKind::E: PrtDouble(out, Load<double>(p), true); break;
      // The f column holds a 64-bit double: its value is printed as such.
      case ColumnKind::F: PrtDouble(out, Load<double>(p), false); break;
      case ColumnKind::SC: PrtSqlCode(out, Load<int32_t>(p + offsetof(sqlca, sqlcode))); break;
      case ColumnKind::SWITCH_BLOCK: PrtSwitches(p, mark); break;
    }
  }
}

int16_t xdprtln(uint32_t type, const void* record, int /*unused*/) {
  const RecordDesc* desc = FindRecordDesc(type);
  if (!HasDataLine(desc) || record == nullptr) {
    TraceF(2, " ", "No processing routine in xdprtln for type (%d)", static_cast<int>(type));
    std::fprintf(stderr, "%s: unknown type %d\n", " ", static_cast<int>(type));
    return 1;
  }
  // A record that lies in a known buffer must hold the type's whole fixed part.
  const size_t room = RecordCapacity(record);
  if (room != 0 && room < desc->fixedSize) {
    ReportUnexpectedF("xdprtln", "record of type %u needs %u bytes, only %zu in its buffer", type,
                      static_cast<unsigned>(desc->fixedSize), room);
    return 1;
  }
  PrtColumns(*desc, static_cast<const unsigned char*>(record));
  return 0;
}

int32_t RecordCountOfType(const MonInfo* info, uint32_t type) {
  if (info == nullptr) return 0;
  const int slot = TypeSlot(type);
  return slot < 0 ? 0 : info->typeCount[slot];
}

int16_t LinePrtEventRec(FILE* out, const void* record, MonInfo* info) {
  LinePrinterState& st = g_linePrinter;
  st.fieldCount = 0;
  st.out = out;
  st.record = static_cast<const unsigned char*>(record);
  st.modes = CurrentLineModes();
  if (record == nullptr) {
    ReportUnexpected("no record to print", "LinePrtEventRec");
    return 1;
  }
  if (out == nullptr || OutputFailed()) return kPrintOutputFailed;
  const uint32_t type = Load<uint32_t>(st.record + offsetof(dxm_header, type));
  const int32_t counter = info ? info->recordCount : 0;
  OutLine& line = g_outLine;

  bool prefix = false;
  if (type < kFirstTypeWithoutHeading) {
    const int32_t count = RecordCountOfType(info, type);
    TraceF(4, "LinePrtEventRec", "Test for Print Hdr: type:%ld count:%ld", static_cast<long>(type),
           static_cast<long>(count));
    bool due = g_parms.headingOnTypeChange != 0 && type != st.lastType;
    if (g_parms.noHeadings == 0 && count == 1 && !(g_parms.sqlOnly != 0 && type == 103)) due = true;
    if (due) {
      PrtHeading(out, record, info);
      st.fieldCount = 0;
    }
    prefix = !st.modes.del && g_parms.sqlOnly == 0;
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
  const int16_t rc = xdprtln(type, record, 0);
  st.lastType = type;
  if (!line.End()) return kPrintOutputFailed;
  return rc;
}
