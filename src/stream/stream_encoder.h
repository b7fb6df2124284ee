// Builder of self-describing monitor streams: element headers, values of every
// data type, time groups and nested groups whose sizes are filled in when the
// group is closed. Used by the simulated DB2 instance and by the tests, so no
// stream is ever assembled byte by byte.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "stream/stream_element.h"

// Appends stream elements to a byte vector (its own, or one given by the caller).
class StreamEncoder {
 public:
  // Builds into the encoder's own buffer.
  StreamEncoder();
  // Appends to *out, which must outlive the encoder.
  explicit StreamEncoder(std::vector<uint8_t>* out);
  StreamEncoder(const StreamEncoder&) = delete;
  StreamEncoder& operator=(const StreamEncoder&) = delete;

  // Opens a group (data type 1); the elements added until EndGroup are its children.
  StreamEncoder& BeginGroup(uint16_t element);
  // Closes the innermost open group and writes its size (the bytes of its children).
  StreamEncoder& EndGroup();
  // Closes every open group.
  StreamEncoder& EndAll();

  // Text element (data type 50), not terminated.
  StreamEncoder& Char(uint16_t element, std::string_view text);
  // Number elements of each data type, in the machine's byte order.
  StreamEncoder& U8(uint16_t element, uint8_t v);
  StreamEncoder& I8(uint16_t element, int8_t v);
  StreamEncoder& I16(uint16_t element, int16_t v);
  StreamEncoder& U16(uint16_t element, uint16_t v);
  StreamEncoder& I32(uint16_t element, int32_t v);
  StreamEncoder& U32(uint16_t element, uint32_t v);
  StreamEncoder& U64(uint16_t element, uint64_t v);
  StreamEncoder& I64(uint16_t element, int64_t v);
  // Opaque bytes (data type 59).
  StreamEncoder& Blob(uint16_t element, const void* data, size_t n);
  // A time value: a group with the children 300 (seconds) and 301 (microseconds).
  StreamEncoder& Time(uint16_t element, uint32_t seconds, int32_t microsec);

  // Any element: a header of the given type with n data bytes (malformed streams in tests).
  StreamEncoder& Element(uint16_t type, uint16_t element, const void* data, size_t n);
  // A bare header with any size, followed by nothing (for streams that lie about sizes).
  StreamEncoder& Header(uint32_t size, uint16_t type, uint16_t element);
  // Raw bytes.
  StreamEncoder& Bytes(const void* data, size_t n);

  // Offset of the next byte to be written (relative to the start of the buffer).
  size_t Offset() const { return out_->size(); }
  // Overwrites the size word of the header written at headerOffset.
  void PatchSize(size_t headerOffset, uint32_t size);
  // Number of groups opened and not yet closed.
  size_t OpenGroups() const { return open_.size(); }
  // False once a group grew beyond 4 GiB or EndGroup had no group to close.
  bool ok() const { return ok_; }

  // The bytes built so far.
  const std::vector<uint8_t>& bytes() const { return *out_; }
  // Moves the bytes out of the encoder's own buffer (which starts empty again); with a
  // caller's buffer, returns a copy and leaves that buffer as it is.
  std::vector<uint8_t> Take();

 private:
  StreamEncoder& Number(uint16_t type, uint16_t element, const void* v, size_t n);
  void PutHeader(uint32_t size, uint16_t type, uint16_t element);

  std::vector<uint8_t> own_;
  std::vector<uint8_t>* out_;
  std::vector<size_t> open_;  // header offsets of the open groups, innermost last
  bool ok_ = true;
};
