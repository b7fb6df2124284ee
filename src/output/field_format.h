// Formatting helpers shared by the field writers and the generic column loop
// of the line printer: inline where they run once per column.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/decimal_text.h"
#include "output/line_printer.h"
#include "output/out_line.h"
#include "stream/record.h"

// Reads a T stored at `p` (any alignment).
template <typename T>
inline T Load(const unsigned char* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// True for the printable ASCII bytes 32 to 126.
inline bool Printable(unsigned char c) { return c >= 32 && c <= 126; }

// The separator of the next field (inline form of PrtSeparator).
inline void Separator(OutLine& out) {
  if (LinePrinter().fieldCount++ == 0) return;
  if (LinePrinter().modes.del) {
    out.Put2(',', ' ');
  } else {
    out.Put(' ');
  }
}

// The separators of the next `n` fields, which print nothing else (unset
// numbers): what n calls of Separator write, in one append.
inline void Separators(OutLine& out, size_t n) {
  const uint16_t before = LinePrinter().fieldCount;
  LinePrinter().fieldCount = static_cast<uint16_t>(before + n);
  if (before == 0 && n > 0) --n;  // the line's first field has none
  static constexpr char kCommas[] = ", , , , , , , , , , , , , , , , , , , , , , , , , , , , , , , , ";
  static constexpr char kBlanks[] = "                                ";
  const bool del = LinePrinter().modes.del;
  const char* run = del ? kCommas : kBlanks;
  const size_t width = del ? 2 : 1;
  const size_t most = (del ? sizeof kCommas - 1 : sizeof kBlanks - 1) / width;
  while (n > 0) {
    const size_t k = n < most ? n : most;
    out.Put(run, k * width);
    n -= k;
  }
}

// A column after the line's first field in DEL mode, written with its
// separator in one append: counts the field, writes ", " and returns the
// place for up to `room` bytes of the column's text after it (Commit the
// text's length + 2). nullptr in any other case: the caller writes the
// column with Separator.
inline char* DelColumn(OutLine& out, size_t room) {
  LinePrinterState& st = LinePrinter();
  if (!st.modes.del || st.fieldCount == 0) return nullptr;
  ++st.fieldCount;
  char* q = out.Reserve(room + 2);
  q[0] = ',';
  q[1] = ' ';
  return q + 2;
}

// Appends the decimal text of `v`, right-aligned in `width` characters.
template <typename T>
[[gnu::always_inline]] inline void PutNumber(OutLine& out, T v, int width) {
  if (width == 0) {
    char* p = out.Reserve(decimal_text::kRoom);
    out.Commit(static_cast<size_t>(decimal_text::WriteDecimal(p, v) - p));
    return;
  }
  char tmp[decimal_text::kRoom];
  const int n = static_cast<int>(decimal_text::WriteDecimal(tmp, v) - tmp);
  char* p = out.Reserve(2 * decimal_text::kRoom);
  int pad = width > n ? width - n : 0;
  std::memset(p, ' ', static_cast<size_t>(pad));
  std::memcpy(p + pad, tmp, static_cast<size_t>(n));
  out.Commit(static_cast<size_t>(pad + n));
}

// A numeric column of storage type T (the body of PrtNum for one code). A
// set number after the line's first field in DEL mode, the common case, is
// its separator and digits in one append.
template <typename T>
[[gnu::always_inline]] inline void NumColumn(OutLine& out, char status, const unsigned char* p, int plainWidth) {
  if (status == kMarkSet) {
    if (char* q = DelColumn(out, decimal_text::kRoom)) {
      out.Commit(static_cast<size_t>(decimal_text::WriteDecimal(q, Load<T>(p)) - q) + 2);
      return;
    }
  }
  Separator(out);
  if (status != kMarkSet) return;
  PutNumber(out, Load<T>(p), LinePrinter().modes.del ? 0 : plainWidth);
}


// An el column: the seconds, then the microseconds as at least six digits.
void PrtElapsed(OutLine& out, const dxm_time& t);

// The text of PrtElapsed written at `p` (decimal_text::kRoom + 16 bytes);
// returns its end.
[[gnu::always_inline]] inline char* WriteElapsed(char* p, const dxm_time& t) {
  char* e = decimal_text::WriteDecimal(p, t.seconds);
  const auto us = static_cast<uint32_t>(t.microsec);
  if (us < 1000000) {
    decimal_text::StoreWord(e, decimal_text::EightDigits(us) >> 16);
    return e + 6;
  }
  return decimal_text::WriteDecimal(e, us);
}

// An el column inside the column loop: after the line's first field in DEL
// mode, its separator and text in one append.
[[gnu::always_inline]] inline void ElapsedColumn(OutLine& out, const dxm_time& t) {
  if (char* q = DelColumn(out, 2 * decimal_text::kRoom - 2)) {
    out.Commit(static_cast<size_t>(WriteElapsed(q, t) - q) + 2);
    return;
  }
  PrtElapsed(out, t);
}

// A ts column: the time stamp text, enclosed in CharDel in DEL mode without CSV.
void PrtTimestamp(OutLine& out, const dxm_time& t);

// An e (`exponent`) or f column: " %e"/" %f", in plain mode " %7e"/" %7f".
void PrtDouble(OutLine& out, double v, bool exponent);

// An sc column: the SQL code, " %+d" (plain mode " %+4d").
void PrtSqlCode(OutLine& out, int32_t code);

// An x column: the byte in hexadecimal through PrtText.
void PrtHexByte(OutLine& out, unsigned char v);
