// The field setters of the row builder: each takes one value and the Java
// field name. While calls into Java are off a setter only traces "Bypass JNI
// <kind> Field <name>" at debug level 6 (routine snsetjni.c).
#pragma once
#include <cstdint>
#include <cstdio>

#include "stream/record.h"

// A NUL-terminated text; its trace shows at most 39 characters and "...".
void SetStringJ(const char* text, const char* name);
// A text copied into the statement buffer first (which grows to the text's
// length + 2 when too small), then set with SetStringJ.
void doString_s(const char* text, const char* name);
// A 64-bit value given as two 32-bit halves.
void SetLongJ(uint32_t low, uint32_t high, const char* name);
// A 32-bit value.
void SetIntegerJ(int32_t value, const char* name);
// A 16-bit value.
void SetShortJ(int16_t value, const char* name);
// A point in time, formatted as the line printer formats time stamps.
void SetTimestampJ(const dxm_time& time, const char* name);
// The six monitor switches of a switch list: each set time is written to the
// row builder's stream as a blank and the formatted time (no newline); then
// "node_number" is set from the list's node number.
void SetSwitchesJ(const dxm_switch_list& switches);
// Writes `text` to `stream`: a blank as `pad`, a printable character as
// itself, any other as '.'; an empty text with a pad other than a blank
// writes the pad once.
void PutFieldText(FILE* stream, const char* text, char pad);
