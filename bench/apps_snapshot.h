// The snapshot of many applications that the benchmarks read back: the
// collected group and one application group per application, each holding its
// application information and one statement, every field given a value.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "stream/record_desc.h"
#include "stream/stream_encoder.h"

namespace benchapps {

// Writes every field of record type `type` that the stream carries as an
// element of the field's kind (the first `fields` of them when not negative),
// with values that vary by `n`.
inline void EncodeFields(StreamEncoder& enc, uint32_t type, uint32_t n, int fields = -1) {
  const RecordDesc* desc = FindRecordDesc(type);
  if (desc == nullptr) return;
  char text[80];
  int written = 0;
  for (uint16_t i = 0; i < desc->fieldCount && (fields < 0 || written < fields); ++i) {
    const FieldDesc& f = desc->fields[i];
    if (f.element == 0 || f.element > 0xFFFF) continue;
    uint16_t e = static_cast<uint16_t>(f.element);
    uint32_t v = n * 7 + i;
    ++written;
    switch (f.storage) {
      case StorageKind::U8: enc.U8(e, static_cast<uint8_t>(v)); break;
      case StorageKind::I8: enc.I8(e, static_cast<int8_t>(v & 0x7f)); break;
      case StorageKind::CHAR: enc.Char(e, "Y"); break;
      case StorageKind::U16: enc.U16(e, static_cast<uint16_t>(v)); break;
      case StorageKind::I16: enc.I16(e, static_cast<int16_t>(v & 0x7fff)); break;
      case StorageKind::U32: enc.U32(e, v); break;
      case StorageKind::I32: enc.I32(e, static_cast<int32_t>(v)); break;
      case StorageKind::U64: enc.U64(e, uint64_t{v} * 1000); break;
      case StorageKind::I64: enc.I64(e, int64_t{v} * 1000); break;
      case StorageKind::TIME: enc.Time(e, 1700000000u + v, static_cast<int32_t>(v % 1000000)); break;
      case StorageKind::ELAPSED: enc.Time(e, v % 100, static_cast<int32_t>(v % 1000000)); break;
      case StorageKind::STRING:
        if (std::strcmp(f.name, "stmt_text") == 0) {
          std::snprintf(text, sizeof text, "SELECT * FROM SALES.ORDERS WHERE ORDER_ID = %u", v);
        } else {
          std::snprintf(text, sizeof text, "%s%u", f.name, n);
        }
        enc.Char(e, text);
        break;
      default: break;  // doubles, sqlca and switch blocks are not stream elements here
    }
  }
}

// The snapshot of `apps` applications as DB2 returns it: the collected group
// with the server's fields and one application group per application, each
// holding its application information and one statement; with `fields` not
// negative, each of those three groups carries only its first `fields`
// fields (small records).
inline std::vector<uint8_t> AppsSnapshot(int apps, int fields = -1) {
  StreamEncoder enc;
  enc.BeginGroup(20);
  enc.U32(303, 1).Time(200, 1700000000u, 0).Char(304, "SQL09010").Char(305, "NODE1");
  enc.Char(306, "DB2").U16(307, 0).I32(308, 3600).U32(309, 8);
  for (int a = 0; a < apps; ++a) {
    uint32_t n = static_cast<uint32_t>(a);
    enc.BeginGroup(5);
    EncodeFields(enc, 5, n, fields);
    enc.BeginGroup(4);
    EncodeFields(enc, 4, n, fields);
    enc.EndGroup();
    enc.BeginGroup(33);
    EncodeFields(enc, 33, n, fields);
    enc.EndGroup();
    enc.EndGroup();
  }
  enc.EndAll();
  return enc.Take();
}

inline bool WriteSnapshotFile(const std::string& path, int apps, int fields = -1) {
  std::vector<uint8_t> bytes = AppsSnapshot(apps, fields);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}


}  // namespace benchapps
