#include "stream/record_strings.h"

#include <cstring>

#include "base/diag.h"

namespace {

uint32_t GetSize(const unsigned char* rec) {
  uint32_t v;
  std::memcpy(&v, rec + offsetof(dxm_header, size), sizeof v);
  return v;
}

void PutSize(unsigned char* rec, uint32_t v) {
  std::memcpy(rec + offsetof(dxm_header, size), &v, sizeof v);
}

void PutOffset(unsigned char* rec, size_t fieldOffset, size_t textOffset) {
  const auto v = static_cast<uint16_t>(textOffset);
  std::memcpy(rec + fieldOffset, &v, sizeof v);
}

// The descriptor of the field at `fieldOffset` of the record, for messages.
const FieldDesc* FieldAt(const unsigned char* rec, size_t fieldOffset, const char** structName) {
  uint32_t type;
  std::memcpy(&type, rec + offsetof(dxm_header, type), sizeof type);
  const RecordDesc* desc = FindRecordDesc(type);
  *structName = desc != nullptr ? desc->structName : "record";
  if (desc == nullptr) return nullptr;
  for (uint16_t i = 0; i < desc->fieldCount; ++i) {
    if (desc->fields[i].offset == fieldOffset) return &desc->fields[i];
  }
  return nullptr;
}

// Names a field in a message: "struct.field", or "offset N" when unknown.
struct FieldName {
  char text[128];
  FieldName(const unsigned char* rec, size_t fieldOffset, const FieldDesc* known) {
    const char* structName = "record";
    const FieldDesc* f = FieldAt(rec, fieldOffset, &structName);
    if (f == nullptr) f = known;
    if (f != nullptr) {
      std::snprintf(text, sizeof text, "%s.%s", structName, f->name);
    } else {
      std::snprintf(text, sizeof text, "%s at offset %zu", structName, fieldOffset);
    }
  }
};

// The used length of the record that reads and appends may rely on: its size
// word, bounded by kRecordMaxBytes and by its room (0 when its room does not
// even hold the header words).
size_t UsedBound(RecordView record) {
  if (!record.Holds(sizeof(dxm_header))) return 0;
  const size_t bound = GetSize(record.data);
  return bound < record.UsableBytes() ? bound : record.UsableBytes();
}

AppendStatus Append(RecordSpan record, size_t fieldOffset, const FieldDesc* known, const char* data,
                    size_t n) {
  static const char* const kRoutine = "AppendText";
  if (!record.Holds(sizeof(dxm_header)) || (data == nullptr && n > 0)) {
    ReportUnexpected("no record or no text to append", kRoutine);
    return AppendStatus::kRefused;
  }
  unsigned char* rec = record.data;
  const size_t size = GetSize(rec);
  const size_t limit = record.UsableBytes();
  if (size > limit || fieldOffset + sizeof(dxm_string) > size) {
    ReportUnexpectedF(kRoutine, "field %s does not lie in a record of %zu bytes (limit %zu)",
                      FieldName(rec, fieldOffset, known).text, size, limit);
    return AppendStatus::kRefused;
  }
  if (AppendWhole(record, fieldOffset, data, n)) return AppendStatus::kWhole;
  const size_t room = limit - size;
  if (room >= 1) {
    const size_t keep = room - 1;
    if (keep > 0) std::memcpy(rec + size, data, keep);
    rec[size + keep] = '\0';
    PutOffset(rec, fieldOffset, size);
    PutSize(rec, static_cast<uint32_t>(limit));
    ReportWarningF(kRoutine, "text of %zu bytes for field %s cut to %zu bytes: record full at %zu bytes",
                   n, FieldName(rec, fieldOffset, known).text, keep, limit);
    return AppendStatus::kCut;
  }
  // No room left: the last byte of a record with texts is the NUL of its last
  // text, which is an empty text of its own.
  if (size > 0 && rec[size - 1] == '\0') {
    PutOffset(rec, fieldOffset, size - 1);
    ReportWarningF(kRoutine, "text of %zu bytes for field %s dropped: record full at %zu bytes", n,
                   FieldName(rec, fieldOffset, known).text, limit);
    return AppendStatus::kEmpty;
  }
  ReportWarningF(kRoutine, "text of %zu bytes for field %s not stored: record full at %zu bytes", n,
                 FieldName(rec, fieldOffset, known).text, limit);
  return AppendStatus::kRefused;
}

}  // namespace

AppendStatus AppendText(RecordSpan record, const FieldDesc& field, const char* data, size_t n) {
  if (field.storage != StorageKind::STRING) {
    ReportUnexpectedF("AppendText", "field %s is not a text field", field.name);
    return AppendStatus::kRefused;
  }
  return Append(record, field.offset, &field, data, n);
}

AppendStatus AppendText(RecordSpan record, size_t fieldOffset, const char* data, size_t n) {
  return Append(record, fieldOffset, nullptr, data, n);
}

AppendStatus AppendCString(RecordSpan record, const FieldDesc& field, const char* text) {
  if (text == nullptr) return AppendText(record, field, nullptr, 1);  // reported as refused
  return AppendText(record, field, text, std::strlen(text));
}

size_t WithoutTrailingBlanks(const char* text, size_t n) {
  // Fixed-width texts are padded with blanks: the last eight bytes are looked
  // at together, the blanks at their end counted from the first other byte.
  constexpr uint64_t kEightBlanks = 0x2020202020202020ull;
  constexpr bool kLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
  for (uint64_t w; kLittleEndian && n >= sizeof w;) {
    std::memcpy(&w, text + n - sizeof w, sizeof w);
    const uint64_t other = w ^ kEightBlanks;  // non-zero bytes: not blanks
    if (other != 0) return n - static_cast<size_t>(__builtin_clzll(other)) / 8;
    n -= sizeof w;
  }
  while (n > 0 && text[n - 1] == ' ') --n;
  return n;
}

AppendStatus AppendTrimmed(RecordSpan record, const FieldDesc& field, const char* source, size_t width) {
  if (source == nullptr) return AppendText(record, field, nullptr, 1);  // reported as refused
  const void* nul = std::memchr(source, '\0', width);
  size_t n = nul != nullptr ? static_cast<size_t>(static_cast<const char*>(nul) - source) : width;
  n = WithoutTrailingBlanks(source, n);
  if (field.storage == StorageKind::STRING && AppendWhole(record, field.offset, source, n)) {
    return AppendStatus::kWhole;
  }
  return AppendText(record, field, source, n);
}

const char* RecordText(RecordView record, size_t offset) {
  const size_t bound = UsedBound(record);
  if (offset >= bound) return "";
  const void* nul = std::memchr(record.data + offset, '\0', bound - offset);
  if (nul == nullptr) return "";
  return reinterpret_cast<const char*>(record.data + offset);
}

const char* RecordFieldText(RecordView record, const FieldDesc& field) {
  if (field.storage != StorageKind::STRING) return "";
  if (field.offset + sizeof(dxm_string) > UsedBound(record)) return "";
  dxm_string offset;
  std::memcpy(&offset, record.data + field.offset, sizeof offset);
  return RecordText(record, offset);
}
