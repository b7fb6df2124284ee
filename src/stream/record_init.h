// Record initialisation: giving a fresh record of any type its defaults.
//
// Record capacity. A record travels with its room (RecordSpan: its first byte
// and the bytes usable from there), and every write into it (the initialiser's
// header and defaults, each appended text) is bounded by that room. The owner
// of a record buffer says how large it is once, when it hands the record to a
// reader or converter; nothing looks a record's room up by its address.
// Whatever the room, a record's used length never passes kRecordMaxBytes.
#pragma once
#include <cstddef>
#include <cstdint>

#include "stream/record_desc.h"
#include "stream/record_span.h"

// Initialises `record` as a fresh record of `type` and returns xdinit's result
// (0 initialised, 1 no initialiser for the type or the room cannot hold the
// header words or the fixed part).
int16_t InitRecord(RecordSpan record, uint32_t type);

// Selects the initialiser of `type` and runs it on `record`: 0 when the type
// has one, 1 otherwise (with a level-2 trace line and a line on standard error).
int16_t xdinit(uint32_t type, RecordSpan record);

// Bytes a fresh record of the type needs: its fixed part, and one byte for the
// shared empty text when it has text fields.
size_t RecordRoomNeeded(const RecordDesc& desc);

// The one initialiser every record type uses: size to the fixed size, every
// field to its default, every mark but the untouched leading ones to '-', every
// string field to an empty text. False (nothing written) when the record's room
// is below RecordRoomNeeded.
bool InitRecordFields(const RecordDesc& desc, RecordSpan record);

// An aligned, zero-filled buffer for records.
class RecordBuffer {
 public:
  explicit RecordBuffer(size_t capacity);
  ~RecordBuffer();
  RecordBuffer(const RecordBuffer&) = delete;
  RecordBuffer& operator=(const RecordBuffer&) = delete;
  void* data() { return data_; }
  unsigned char* bytes() { return data_; }
  size_t capacity() const { return capacity_; }
  RecordSpan span() { return RecordSpan(data_, capacity_); }

 private:
  unsigned char* data_;
  size_t capacity_;
};
