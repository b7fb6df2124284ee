// Raw fixed-layout records: inputs that carry their values at fixed byte
// positions rather than as a self-describing stream (the version 5 event
// records and the raw configuration records). Every layout is described once
// as data, beside the record tables:
//   v5_event_layouts.def  the version 5 event records (input types 1 to 16)
//   config_layouts.def    the raw configuration records (types 90, 97, 98, 99)
// and one routine, ConvertRawRecord, turns an input of any layout into its
// record type. The same rows drive the byte-order conversion of inputs
// written in the other byte order (SwapRawFields).
//
// Row format of both .def files:
//   RAW_LAYOUT(input type, record type, record structure, initialise)
//     initialise: 1 when the converter initialises the record first
//                 (InitRecord), 0 when the caller has already done it.
//   RAW_FIELD(record structure, field, input position, raw kind, width, since)
//     raw kind: RawKind below, without the prefix (U32, TEXT, TIME, ...).
//     width: bytes at the position: a number's width (1, 2, 4 or 8), a
//            text's fixed width, 8 for TIME, 136 for SQLCA; for TEXT_AT the
//            width of each of its two words (2 or 4).
//     since: the data version from which the input carries the field; an
//            input of an older version is converted without it (0: always).
//   END_RAW_LAYOUT(record structure)
#pragma once
#include <cstddef>
#include <cstdint>

#include "stream/record_desc.h"
#include "stream/record_span.h"
#include "stream/record_strings.h"

// How a value is held in the raw input.
enum class RawKind : uint8_t {
  U8, I8, U16, I16, U32, I32, U64, I64,  // integers of the given width and signedness
  F64,      // an 8-byte IEEE double
  F32,      // a 4-byte IEEE float (into a double field: its value)
  TIME,     // two 32-bit words, seconds then microseconds; the field's mark is left alone
  TEXT,     // a fixed-width, blank-padded text, copied without its trailing blanks
  TEXT_AT,  // a text elsewhere in the input: a length word, then an offset word
            // (from the input's first byte), each `width` bytes
  SQLCA,    // a 136-byte sqlca, copied whole
};

// One value of a raw layout and the record field it fills.
struct RawField {
  uint16_t position;  // byte offset in the input
  uint16_t width;     // bytes at `position` (see the row format above)
  RawKind kind;       // how the input holds the value
  uint8_t since;      // data version from which the input carries it (0: always)
  uint16_t field;     // index of the target field in the record type's descriptor
};

// One raw layout.
struct RawLayout {
  uint32_t inputType;      // the input's type number
  uint32_t recordType;     // the record type it converts into
  const char* structName;  // the record structure's name ("dxm_event_table")
  bool initialise;         // the converter initialises the record first
  const RawField* fields;  // fieldCount rows, in the order they are copied
  uint16_t fieldCount;
};

// A data version that every field of every layout is present in (the
// configuration records, which have no versions).
constexpr uint32_t kRawAllVersions = 0xFFFFFFFFu;

// The layout of an input type, or nullptr when there is none.
const RawLayout* FindRawLayout(uint32_t inputType);

// Every layout, in ascending input type order.
const RawLayout* AllRawLayouts(int* count);

// Bytes an input of `dataVersion` must hold for every field of the layout
// present in that version to lie inside it (the TEXT_AT words, not the text).
size_t RawLayoutLength(const RawLayout& layout, uint32_t dataVersion);

// What ConvertRawRecord did.
enum class RawResult : uint8_t {
  kConverted,  // every present field was copied
  kTextOutside,  // converted, but a TEXT_AT text lay outside the input; its
                 // field was left as the initialiser set it (see `field`)
  kShort,      // the input is shorter than the layout at that version; nothing written
  kNoRecord,   // the record could not be initialised (no room, no structure); nothing written
};

// Outcome of a conversion.
struct RawOutcome {
  RawResult result = RawResult::kConverted;
  uint16_t field = 0;  // kTextOutside: the field index of the text
  size_t needed = 0;   // kShort: the bytes the layout needs
};

// Converts the input (`length` readable bytes, in this machine's byte order)
// into `record` (written only within its room): initialises it when the layout says so, then copies each
// field present in `dataVersion`, marks it 'u' (times excepted) and sets the
// record's type to the layout's record type. No byte outside
// [input, input + length) is read. `layout` is one of the table's (from
// FindRawLayout or AllRawLayouts): each gets a copy plan built once; any
// other gives kNoRecord.
RawOutcome ConvertRawRecord(const RawLayout& layout, RecordSpan record, const uint8_t* input,
                            size_t length, uint32_t dataVersion);

// Reverses the byte order of every number of the layout present in
// `dataVersion` that lies inside the input (texts are left as they are); the
// input's first eight bytes are the caller's (the record header).
void SwapRawFields(const RawLayout& layout, uint8_t* input, size_t length, uint32_t dataVersion);

// Copies a fixed-width, blank-padded text of the input into the record's
// string area without its trailing blanks and stores its offset in `field`
// (an all-blank text gives an empty text and takes one byte).
AppendStatus CopyTrimmed(RecordSpan record, const FieldDesc& field, const char* source, size_t width);
