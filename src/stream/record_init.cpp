#include "stream/record_init.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "base/diag.h"
#include "stream/per_record_type.h"

namespace {

constexpr size_t kHeaderBytes = sizeof(dxm_header);

// Writes one 32-bit header word at `offset`.
void PutWord(unsigned char* rec, size_t offset, uint32_t value) {
  std::memcpy(rec + offset, &value, sizeof value);
}

// Clears a switch list in place: zero values, every mark '-'.
void ClearSwitchList(unsigned char* at) {
  dxm_switch_list list;
  std::memset(&list, 0, sizeof list);
  for (dxm_switch_entry& e : list.sw) std::memset(e.status, kMarkUnset, sizeof e.status);
  std::memset(list.status, kMarkUnset, sizeof list.status);
  std::memcpy(at, &list, sizeof list);
}

// Whether a field's default is something other than zero bytes.
constexpr bool NeedsOwnDefault(StorageKind k) {
  return k == StorageKind::CHAR || k == StorageKind::STRING || k == StorageKind::SWITCHES;
}

// Gives one field whose default is not zero bytes its default value; the
// first text field also appends the empty text that every text field shares.
void SetOwnDefault(const RecordDesc& desc, const FieldDesc& f, RecordSpan record,
                   bool* haveEmpty) {
  unsigned char* rec = record.data;
  switch (f.storage) {
    case StorageKind::CHAR:
      rec[f.offset] = ' ';
      break;
    case StorageKind::STRING: {
      const uint16_t emptyText = desc.fixedSize;
      if (!*haveEmpty && record.Holds(desc.fixedSize + 1u)) {
        rec[emptyText] = '\0';
        PutWord(rec, offsetof(dxm_header, size), desc.fixedSize + 1u);
        *haveEmpty = true;
      }
      std::memcpy(rec + f.offset, &emptyText, sizeof emptyText);
      break;
    }
    case StorageKind::SWITCHES:
      ClearSwitchList(rec + f.offset);
      break;
    default:
      break;
  }
}

}  // namespace

size_t RecordRoomNeeded(const RecordDesc& desc) {
  return desc.fixedSize + (desc.textFieldCount > 0 ? 1u : 0u);
}

namespace {

// Initialises a record of type `desc` field by field (its room was checked).
void FillRecordFields(const RecordDesc& desc, RecordSpan record) {
  unsigned char* rec = record.data;
  // Everything after the header up to the status array becomes zero: every
  // number, time, sqlca and padding byte. The leading fields whose marks stay as
  // they were (the log header's byte_order and version) still get zero values,
  // since byte_order is printed whatever its mark says.
  const size_t start = desc.hasHeader ? kHeaderBytes : 0;
  if (desc.hasHeader) {
    PutWord(rec, offsetof(dxm_header, size), desc.fixedSize);
  } else {
    // A bare switch entry is written over the place of the header words.
    std::memset(rec, 0, kHeaderBytes);
  }
  std::memset(rec + start, 0, desc.statusOffset - start);
  std::memset(rec + desc.statusOffset + desc.untouchedLeading, kMarkUnset,
              desc.fieldCount - desc.untouchedLeading);
  // The padding after the status array belongs to the fixed part too.
  const size_t statusEnd = desc.statusOffset + desc.fieldCount;
  std::memset(rec + statusEnd, 0, desc.fixedSize - statusEnd);

  // Kinds whose default is not all zero bytes (this runs once per type: the
  // records themselves are initialised from its image).
  bool haveEmpty = false;
  for (uint16_t i = 0; i < desc.fieldCount; ++i) {
    if (NeedsOwnDefault(desc.fields[i].storage)) SetOwnDefault(desc, desc.fields[i], record, &haveEmpty);
  }
}

// The initialised record of a type, made by FillRecordFields: for every type
// of the record tables once, so initialising a record is then one copy.
std::vector<unsigned char> InitImage(const RecordDesc& desc) {
  std::vector<unsigned char> image(RecordRoomNeeded(desc), 0);
  FillRecordFields(desc, RecordSpan(image.data(), image.size()));
  return image;
}

}  // namespace

bool InitRecordFields(const RecordDesc& desc, RecordSpan record) {
  if (!record.Holds(RecordRoomNeeded(desc))) return false;
  static const PerRecordType<std::vector<unsigned char>> kImages(InitImage);
  const std::vector<unsigned char>* image = kImages.Of(desc);
  unsigned char kept[8];
  if (image == nullptr || desc.untouchedLeading > sizeof kept) {
    FillRecordFields(desc, record);
    return true;
  }
  unsigned char* rec = record.data;
  // The copy keeps what initialising keeps: the type and next-type words of
  // the header, and the marks of the leading fields the type leaves alone.
  const size_t keptMarks = desc.untouchedLeading;
  if (keptMarks > 0) std::memcpy(kept, rec + desc.statusOffset, keptMarks);
  if (desc.hasHeader) {
    std::memcpy(rec + offsetof(dxm_header, size), image->data() + offsetof(dxm_header, size), 4);
    std::memcpy(rec + kHeaderBytes, image->data() + kHeaderBytes, image->size() - kHeaderBytes);
  } else {
    std::memcpy(rec, image->data(), image->size());
  }
  if (keptMarks > 0) std::memcpy(rec + desc.statusOffset, kept, keptMarks);
  return true;
}

int16_t xdinit(uint32_t type, RecordSpan record) {
  const RecordDesc* desc = FindRecordDesc(type);
  if (desc == nullptr) {
    ReportUnknownType("xdinit", "xdinit", type);
    return 1;
  }
  if (!InitRecordFields(*desc, record)) {
    ReportErrorF("xdinit", "record buffer of %zu bytes cannot hold a record of type %u (%zu bytes)",
                 static_cast<size_t>(record.capacity), type, RecordRoomNeeded(*desc));
    return 1;
  }
  return 0;
}

int16_t InitRecord(RecordSpan record, uint32_t type) {
  if (!record.Holds(kHeaderBytes)) {
    ReportErrorF("InitRecord", "no room for a record of type %u (%zu bytes)", type,
                 static_cast<size_t>(record.capacity));
    return 1;
  }
  unsigned char* rec = record.data;
  PutWord(rec, offsetof(dxm_header, size), 0);
  PutWord(rec, offsetof(dxm_header, type), type);
  PutWord(rec, offsetof(dxm_header, next_type), 0);
  return xdinit(type, record);
}

RecordBuffer::RecordBuffer(size_t capacity)
    : data_(reinterpret_cast<unsigned char*>(new uint64_t[(capacity + 7) / 8 + 1]())),
      capacity_(capacity) {}

RecordBuffer::~RecordBuffer() {
  delete[] reinterpret_cast<uint64_t*>(data_);
}
