// Record initialisation: giving a fresh record of any type its defaults, and
// the process-wide note of which record is being built and how much room it has.
//
// Record capacity. Every write into a record (the initialiser's empty text,
// each appended text) is bounded by the record's capacity: the bytes usable
// from the record's first byte.
//   - InitRecord(record, type, capacity) states it; the record becomes the
//     current record and appends to it are bounded by that capacity.
//   - InitRecord(record, type) takes it from the registered record buffer that
//     holds the record (RegisterRecordBuffer, or a RecordBuffer object): the
//     capacity runs to that buffer's end. The owner of the output record buffer
//     registers it once when it allocates it, so every reader and converter
//     that builds records there can keep calling InitRecord(record, type).
//     A record outside every registered buffer is taken to hold exactly its
//     fixed part and one byte (room for the shared empty text); appends to it
//     are then cut with a warning.
//   - Appends to a record that is not the current one are bounded by its
//     registered buffer; without one, the record cannot grow.
// Whatever the capacity, a record's used length never passes kRecordMaxBytes.
#pragma once
#include <cstddef>
#include <cstdint>

#include "stream/record_desc.h"

// Largest used length of a record: texts are addressed by 16-bit offsets that
// are also used as signed indexes, so everything lies within these bytes.
constexpr size_t kRecordMaxBytes = 32767;

// Most record buffers that can be registered at one time.
constexpr int kMaxRecordBuffers = 8;

// One registered record buffer.
struct RecordBufferSpan {
  unsigned char* begin;
  size_t size;
};

// Process-wide state of the record model: the current record (noted by
// InitRecord; converters append to it) and the registered record buffers.
struct RecordState {
  unsigned char* current = nullptr;  // record noted by the last InitRecord
  size_t currentCapacity = 0;        // bytes usable from `current`
  RecordBufferSpan buffers[kMaxRecordBuffers] = {};
  int bufferCount = 0;
};
extern RecordState g_record;

// Registers a buffer that records are built in; false when the table is full
// or the arguments are unusable. Registering the same buffer again updates its size.
bool RegisterRecordBuffer(void* buffer, size_t capacity);

// Forgets a registered buffer (and the current record when it lay inside it).
void UnregisterRecordBuffer(const void* buffer);

// Bytes usable from `record`: the current record's noted capacity, else what its
// registered buffer holds from there on; 0 when unknown.
size_t RecordCapacity(const void* record);

// Bytes of a registered buffer from `record` to the buffer's end; 0 when no
// registered buffer holds `record`.
size_t RegisteredCapacity(const void* record);

// Initialises `record` as a fresh record of `type` with `capacity` usable bytes,
// notes it as the current record and returns xdinit's result (0 initialised,
// 1 no initialiser for the type or the capacity cannot hold the fixed part).
int16_t InitRecord(void* record, uint32_t type, size_t capacity);

// Initialises `record` as a fresh record of `type`, its capacity found as the
// header comment above describes; same result as the three-argument form.
int16_t InitRecord(void* record, uint32_t type);

// Selects the initialiser of `type` and runs it on `record`: 0 when the type
// has one, 1 otherwise (with a level-2 trace line and a line on standard error).
int16_t xdinit(uint32_t type, void* record);

// Bytes a fresh record of the type needs: its fixed part, and one byte for the
// shared empty text when it has text fields.
size_t RecordRoomNeeded(const RecordDesc& desc);

// The one initialiser every record type uses: size to the fixed size, every
// field to its default, every mark but the untouched leading ones to '-', every
// string field to an empty text. False (nothing written) when `capacity` is
// below RecordRoomNeeded.
bool InitRecordFields(const RecordDesc& desc, void* record, size_t capacity);

// An aligned, zero-filled buffer for records, registered while it lives.
class RecordBuffer {
 public:
  explicit RecordBuffer(size_t capacity);
  ~RecordBuffer();
  RecordBuffer(const RecordBuffer&) = delete;
  RecordBuffer& operator=(const RecordBuffer&) = delete;
  void* data() { return data_; }
  unsigned char* bytes() { return data_; }
  size_t capacity() const { return capacity_; }

 private:
  unsigned char* data_;
  size_t capacity_;
};
