// Field writers of the line printer: one column each, written to the line under
// construction with the separator its position needs (see LinePrinterState).
#pragma once
#include <cstdint>

#include "output/out_line.h"

// Data type codes of PrtNum.
constexpr int kNumI16 = 153;
constexpr int kNumU16 = 154;
constexpr int kNumI32 = 155;
constexpr int kNumU32 = 156;
constexpr int kNumI64 = 157;
constexpr int kNumU64 = 158;

// PrtDelimited without a delimiter (plain mode).
constexpr int kNoDelimiter = -1;

// A numeric column: `code` one of kNumI16..kNumU64; the value is written only
// when `status` is 'u' (else only the separator). `size` is the value's width.
void PrtNum(char status, const void* value, int code, int size);

// A text column: the text at `offset` of the current record when `status` is
// 'u', else an empty text.
void PrtStrAt(char status, uint16_t offset);

// Separator, then `text` delimited by CharDel (DEL) or blank-substituted (plain).
void PrtStr(OutLine& out, const char* text);

// Separator, then `text` through PrtBlankSub, enclosed in CharDel in DEL mode.
void PrtText(OutLine& out, const char* text);

// Separator, a blank, then the byte (enclosed in CharDel in DEL mode).
void PrtChar(OutLine& out, char c);

// The 15 columns of a monitor switch block at `block` (a dxm_switch_list);
// `mark` is the status mark of the block field itself: a block without a value
// is written as 15 missing values.
void PrtSwitches(const unsigned char* block, char mark);

// Writes `text` enclosed in `delimiter` (a delimiter byte doubled, unprintable
// bytes as '.'), or with kNoDelimiter: "-" for an empty text, blanks as '-',
// unprintable bytes as '.'. Returns the number of text bytes written.
int PrtDelimited(OutLine& out, const char* text, int delimiter);

// Writes `text` with blanks as `substitute` and unprintable bytes as '.'; an
// empty text as `substitute` unless that is a blank.
void PrtBlankSub(OutLine& out, const char* text, char substitute);

// Appends the separator the current field needs and counts the field.
void PrtSeparator(OutLine& out);

