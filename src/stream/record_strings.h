// The string area of a record: bounded appends of texts and checked reads.
// Texts are NUL-terminated, addressed by 16-bit offsets from the record's first
// byte, and always lie inside the record's used length (its `size` word), which
// never passes the record's room or kRecordMaxBytes (see record_span.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "stream/record_desc.h"
#include "stream/record_span.h"

// Outcome of an append.
enum class AppendStatus : uint8_t {
  kWhole,    // the whole text was appended
  kCut,      // only its first bytes fitted (a warning named the field)
  kEmpty,    // no room at all: the field now points at an empty text (warned)
  kRefused,  // nothing stored: bad arguments or no usable text (reported); the
             // field keeps its previous offset
};

// Appends `n` bytes of `data` and a NUL at the record's used length, stores the
// text's offset in the string field `field` and advances `size` by the bytes
// written. A text that would pass the record's room or kRecordMaxBytes is cut
// to fit. Bytes are copied whole (a NUL inside the text cuts it for readers).
AppendStatus AppendText(RecordSpan record, const FieldDesc& field, const char* data, size_t n);

// The common case of AppendText, inline: appends the whole text and returns
// true when the record's used length lies in its room and the field inside
// it, and the text and its NUL fit; otherwise changes nothing and returns false.
inline bool AppendWhole(RecordSpan record, size_t fieldOffset, const char* data, size_t n) {
  if (!record.Holds(sizeof(dxm_header)) || (data == nullptr && n > 0)) return false;
  unsigned char* rec = record.data;
  uint32_t size;
  std::memcpy(&size, rec + offsetof(dxm_header, size), sizeof size);
  const size_t limit = record.UsableBytes();
  if (size > limit || fieldOffset + sizeof(dxm_string) > size || n + 1 > limit - size) return false;
  if (n > 0) std::memcpy(rec + size, data, n);
  rec[size + n] = '\0';
  const auto offset = static_cast<dxm_string>(size);
  std::memcpy(rec + fieldOffset, &offset, sizeof offset);
  const auto used = static_cast<uint32_t>(size + n + 1);
  std::memcpy(rec + offsetof(dxm_header, size), &used, sizeof used);
  return true;
}

// The same for the string field at byte offset `fieldOffset` of the record
// (warnings name the field when the record's type has a descriptor).
AppendStatus AppendText(RecordSpan record, size_t fieldOffset, const char* data, size_t n);

// Appends the NUL-terminated `text` (bounded as AppendText) to string field `field`.
AppendStatus AppendCString(RecordSpan record, const FieldDesc& field, const char* text);

// The length of the first `n` bytes of `text` without the blanks at their end.
size_t WithoutTrailingBlanks(const char* text, size_t n);

// Appends a fixed-width, blank-padded text of `width` bytes without its trailing
// blanks (an all-blank field gives an empty text), bounded as AppendText. The
// text ends at its first NUL within the width.
AppendStatus AppendTrimmed(RecordSpan record, const FieldDesc& field, const char* source, size_t width);

// The NUL-terminated text at `offset` of the record, or "" when the offset does
// not point at a terminated text inside the record's used length (bounded by
// its room).
const char* RecordText(RecordView record, size_t offset);

// The text of the string field `field` of the record (checked as RecordText).
const char* RecordFieldText(RecordView record, const FieldDesc& field);
