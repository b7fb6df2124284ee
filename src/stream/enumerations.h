// The codes DB2 documents as enumerations and the record columns holding them
// (enumerations.def): a code's documented meaning, for outputs read by people.
#pragma once
#include <cstddef>
#include <cstdint>

enum class EnumKind : uint8_t {
  VALUE,  // one of the values
  FLAGS,  // a sum of bits; 0 is the value-0 row
};

struct EnumValue {
  uint32_t value;
  const char* meaning;   // "UOW Waiting"
  const char* constant;  // DB2's name of the value ("SQLM_UOWWAIT"), "" when it has none
};

struct Enumeration {
  const char* name;  // "APPL_STATUS"
  EnumKind kind;
  const EnumValue* values;  // ascending by value
  size_t count;
};

// The enumeration of the column named `name` (in any record), or nullptr.
const Enumeration* FindFieldEnumeration(const char* name);
// The row of `value` in `e`, or nullptr when DB2 documents no such value.
const EnumValue* FindEnumValue(const Enumeration& e, uint64_t value);
// Every enumeration; *count receives their number.
const Enumeration* AllEnumerations(size_t* count);
// Every column with an enumeration: its name and enumeration, by index
// (false past the last).
bool EnumFieldAt(size_t index, const char** name, const Enumeration** e);
