/*
 * Writes single columns of a printer output line, each started by PrtSeparator, in one of two
 * layouts chosen by the shared LinePrinter modes. DEL mode encloses texts in charDel and writes
 * numbers unpadded, while plain mode pads numbers and writes empty texts and blanks as '-'.
 * PrtNum, PrtStrAt and PrtSwitches take the line from CurrentLine; the others receive it as an
 * argument. Text goes through PrtDelimited or PrtBlankSub, which both turn unprintable bytes into
 * '.'.
 */
#include <cstdio>
#include <cstring>

#include "output/field_writers.h"

#include "output/field_format.h"
#include "output/line_printer.h"
#include "stream/record_strings.h"

namespace {

// Appends `v` as lower-case hexadecimal without leading zeros.
void PutHex(char* tmp, unsigned v) {
  static const char kDigits[] = "0123456789abcdef";
  // Only the low eight bits of `v` are written, one digit below 16 and two from there on: 10 gives
  // "a" and 200 gives "c8", so `tmp` needs room for three bytes.
  if (v >= 16) {
    tmp[0] = kDigits[(v >> 4) & 0xF];
    tmp[1] = kDigits[v & 0xF];
    tmp[2] = '\0';
  } else {
    tmp[0] = kDigits[v & 0xF];
    tmp[1] = '\0';
  }
}

}  // namespace

void PrtElapsed(OutLine& out, const dxm_time& t) {
  Separator(out);
  char* p = out.Reserve(2 * decimal_text::kRoom);
  out.Commit(static_cast<size_t>(WriteElapsed(p, t) - p));
}

void PrtTimestamp(OutLine& out, const dxm_time& t) {
  PrtSeparator(out);
  const LineModes& m = LinePrinter().modes;
  const bool enclose = m.del && !m.csv;
  if (enclose) out.Put(m.charDel);
  // A zero seconds value means no time, so the column stays empty, between its delimiters when
  // enclosed.
  if (t.seconds != 0) {
    char* p = out.Reserve(kTimeTextSize);
    out.Commit(static_cast<size_t>(WriteTimestamp(p, t.seconds, t.microsec) - p));
  }
  if (enclose) out.Put(m.charDel);
}

void PrtDouble(OutLine& out, double v, bool exponent) {
  PrtSeparator(out);
  const bool del = LinePrinter().modes.del;
  // Every form starts with a blank, and plain mode pads the number to at least seven characters.
  const char* fmt = exponent ? (del ? " %e" : " %7e") : (del ? " %f" : " %7f");
  char tmp[400];
  int n = std::snprintf(tmp, sizeof tmp, fmt, v);
  if (n < 0) return;
  // A %f of a huge double can exceed the buffer, so the output is cut to the 399 bytes snprintf
  // stored.
  out.Put(tmp, n < static_cast<int>(sizeof tmp) ? static_cast<size_t>(n) : sizeof tmp - 1);
}

void PrtSqlCode(OutLine& out, int32_t code) {
  PrtSeparator(out);
  if (LinePrinter().modes.del) {
    // " %+d": a blank, the sign (also of 0), the digits.
    char* p = out.Reserve(decimal_text::kRoom + 2);
    p[0] = ' ';
    p[1] = code < 0 ? '-' : '+';
    // Negating in unsigned arithmetic keeps INT32_MIN exact: its magnitude 2147483648 does not fit
    // an int32_t.
    const uint32_t magnitude = code < 0 ? 0u - static_cast<uint32_t>(code) : static_cast<uint32_t>(code);
    out.Commit(static_cast<size_t>(decimal_text::WriteDecimal(p + 2, magnitude) - p));
    return;
  }
  char tmp[16];
  // Plain mode pads to four, so -5 gives "   -5": the blank, then "  -5".
  int n = std::snprintf(tmp, sizeof tmp, " %+4d", code);
  if (n > 0) out.Put(tmp, static_cast<size_t>(n));
}

void PrtHexByte(OutLine& out, unsigned char v) {
  char tmp[4];
  PutHex(tmp, v);
  // PrtText writes the separator and, in DEL mode, the enclosing delimiters.
  PrtText(out, tmp);
}

void PrtSeparator(OutLine& out) { Separator(out); }

void PrtNum(char status, const void* value, int code, int /*size*/) {
  OutLine& out = CurrentLine();
  PrtSeparator(out);
  // The separator is written even for a missing value or an unknown `code`, so the column count
  // matches the heading.
  if (status != kMarkSet || value == nullptr) return;
  const auto* p = static_cast<const unsigned char*>(value);
  const bool plain = !LinePrinter().modes.del;
  switch (code) {
    // Plain mode passes 5 for the 16-bit types and 7 for the wider ones; DEL mode passes 0.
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
  // A field whose mark is not set prints as an empty text: "-" in plain mode, two delimiters in
  // DEL mode.
  const char* text = status == kMarkSet ? RecordText(LinePrinter().record, offset) : "";
  PrtStr(CurrentLine(), text);
}

void PrtStr(OutLine& out, const char* text) {
  PrtSeparator(out);
  PrtDelimited(out, text, LinePrinter().modes.del ? static_cast<unsigned char>(LinePrinter().modes.charDel)
                                                  : kNoDelimiter);
}

void PrtText(OutLine& out, const char* text) {
  PrtSeparator(out);
  const LineModes& m = LinePrinter().modes;
  if (m.del) {
    out.Put(m.charDel);
    // Blanks stay blanks inside the delimiters, while plain mode writes them as '-'.
    PrtBlankSub(out, text, ' ');
    out.Put(m.charDel);
  } else {
    PrtBlankSub(out, text, '-');
  }
}

void PrtChar(OutLine& out, char c) {
  PrtSeparator(out);
  // The byte goes out raw, with no '.' substitution and no delimiter doubling.
  out.Put(' ');
  const LineModes& m = LinePrinter().modes;
  if (m.del) out.Put(m.charDel);
  out.Put(c);
  if (m.del) out.Put(m.charDel);
}

int PrtDelimited(OutLine& out, const char* text, int delimiter) {
  // A null text is handled as an empty one.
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
  // Besides the unprintable bytes, the one byte not written as it is: the
  // delimiter (doubled), or in plain mode the blank (as '-').
  const unsigned char special =
      delimiter == kNoDelimiter ? static_cast<unsigned char>(' ') : static_cast<unsigned char>(delimiter);
  const unsigned char* run = s;  // start of bytes that go out unchanged
  for (; *s != '\0'; ++s) {
    const unsigned char c = *s;
    // Unchanged bytes are collected as a run and copied in one Put when a special byte or the end
    // is reached.
    if (Printable(c) && c != special) continue;
    out.Put(reinterpret_cast<const char*>(run), static_cast<size_t>(s - run));
    if (c != special) {
      out.Put('.');
    } else if (delimiter == kNoDelimiter) {
      out.Put('-');
    } else {
      out.Put2(static_cast<char>(c), static_cast<char>(c));
      // Each doubled delimiter adds one to the text length counted at the end, so `a"b` with '"'
      // writes "a""b" in quotes and returns 4.
      ++written;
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
    // With a blank as the substitute, an empty text writes nothing at all.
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
  OutLine& out = CurrentLine();
  const bool valid = mark == kMarkSet;
  // The block is copied out, so `block` needs no alignment.
  const dxm_switch_list list = Load<dxm_switch_list>(block);
  for (int i = 0; i < kSwitchCount; ++i) {
    const dxm_switch_entry& e = list.sw[i];
    // An unset block mark forces every column to missing: kMarkUnset for the numbers and a zero
    // time, which PrtTimestamp writes empty.
    PrtNum(valid ? e.status[0] : kMarkUnset, &e.output_state, kNumU32, 4);
    dxm_time t = valid ? e.switch_set_time : dxm_time{0, 0, 0};
    PrtTimestamp(out, t);
  }
  // The node number follows all 2*kSwitchCount switch columns, matching PrtSwitchCols, and takes
  // its mark from the status entry after the switches'.
  PrtNum(valid ? list.status[kSwitchCount] : kMarkUnset, &list.node_number, kNumI16, 2);
}
