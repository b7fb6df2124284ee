/*
 * Appends element headers and data to a byte vector in the machine's byte order, keeping a stack
 * of the offsets of open group headers. BeginGroup writes a header of size 0 and pushes its
 * offset; EndGroup pops it and patches in the bytes written since. Errors clear ok_ instead of
 * stopping the build, so later calls still append.
 */
#include "stream/stream_encoder.h"

#include <cstring>
#include <limits>

StreamEncoder::StreamEncoder() : out_(&own_) {}

// A null pointer falls back to the encoder's own buffer.
StreamEncoder::StreamEncoder(std::vector<uint8_t>* out) : out_(out ? out : &own_) {}

// The fields go at offsets 0, 4 and 6, the layout ReadElemHeader expects.
void StreamEncoder::PutHeader(uint32_t size, uint16_t type, uint16_t element) {
  uint8_t h[kElemHeaderSize];
  std::memcpy(h, &size, 4);
  std::memcpy(h + 4, &type, 2);
  std::memcpy(h + 6, &element, 2);
  out_->insert(out_->end(), h, h + kElemHeaderSize);
}

StreamEncoder& StreamEncoder::BeginGroup(uint16_t element) {
  open_.push_back(out_->size());
  PutHeader(0, kTypeGroup, element);
  return *this;
}

// Example: a group opened at offset 0 holding one U32 child (8 + 4 bytes) ends at offset 20, so
// its size is 20 - 0 - 8 = 12.
StreamEncoder& StreamEncoder::EndGroup() {
  if (open_.empty()) {
    ok_ = false;
    return *this;
  }
  size_t at = open_.back();
  open_.pop_back();
  size_t size = out_->size() - at - kElemHeaderSize;
  // An oversize group still gets a size word, clamped to the largest 32-bit value, with ok_
  // cleared.
  if (size > std::numeric_limits<uint32_t>::max()) {
    ok_ = false;
    size = std::numeric_limits<uint32_t>::max();
  }
  PatchSize(at, static_cast<uint32_t>(size));
  return *this;
}

StreamEncoder& StreamEncoder::EndAll() {
  while (!open_.empty()) EndGroup();
  return *this;
}

StreamEncoder& StreamEncoder::Element(uint16_t type, uint16_t element, const void* data,
                                      size_t n) {
  // Data too long for a size word writes nothing, not even the header.
  if (n > std::numeric_limits<uint32_t>::max()) {
    ok_ = false;
    return *this;
  }
  PutHeader(static_cast<uint32_t>(n), type, element);
  return Bytes(data, n);
}

StreamEncoder& StreamEncoder::Header(uint32_t size, uint16_t type, uint16_t element) {
  PutHeader(size, type, element);
  return *this;
}

StreamEncoder& StreamEncoder::Bytes(const void* data, size_t n) {
  // Zero bytes write nothing, so an empty Char or Blob is a header alone.
  if (n == 0) return *this;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  out_->insert(out_->end(), p, p + n);
  return *this;
}

StreamEncoder& StreamEncoder::Number(uint16_t type, uint16_t element, const void* v, size_t n) {
  return Element(type, element, v, n);
}

StreamEncoder& StreamEncoder::Char(uint16_t element, std::string_view text) {
  return Element(kTypeChar, element, text.data(), text.size());
}
StreamEncoder& StreamEncoder::U8(uint16_t element, uint8_t v) {
  return Number(kTypeUint8, element, &v, sizeof v);
}
StreamEncoder& StreamEncoder::I8(uint16_t element, int8_t v) {
  return Number(kTypeInt8, element, &v, sizeof v);
}
StreamEncoder& StreamEncoder::I16(uint16_t element, int16_t v) {
  return Number(kTypeInt16, element, &v, sizeof v);
}
StreamEncoder& StreamEncoder::U16(uint16_t element, uint16_t v) {
  return Number(kTypeUint16, element, &v, sizeof v);
}
StreamEncoder& StreamEncoder::I32(uint16_t element, int32_t v) {
  return Number(kTypeInt32, element, &v, sizeof v);
}
StreamEncoder& StreamEncoder::U32(uint16_t element, uint32_t v) {
  return Number(kTypeUint32, element, &v, sizeof v);
}
StreamEncoder& StreamEncoder::U64(uint16_t element, uint64_t v) {
  return Number(kTypeUint64, element, &v, sizeof v);
}
StreamEncoder& StreamEncoder::I64(uint16_t element, int64_t v) {
  return Number(kTypeInt64, element, &v, sizeof v);
}
StreamEncoder& StreamEncoder::Blob(uint16_t element, const void* data, size_t n) {
  return Element(kTypeBlob, element, data, n);
}

// The group holds two 12-byte children, so its size word is 24; a negative microsecond count is
// stored as the same bits unsigned.
StreamEncoder& StreamEncoder::Time(uint16_t element, uint32_t seconds, int32_t microsec) {
  BeginGroup(element);
  U32(kElemSeconds, seconds);
  U32(kElemMicrosec, static_cast<uint32_t>(microsec));
  return EndGroup();
}

void StreamEncoder::PatchSize(size_t headerOffset, uint32_t size) {
  // The size word needs 4 written bytes at the offset; without them nothing is changed and ok_ is
  // cleared.
  if (headerOffset + 4 > out_->size()) {
    ok_ = false;
    return;
  }
  std::memcpy(out_->data() + headerOffset, &size, 4);
}

// Swapping leaves own_ empty, so the encoder can build again; a caller's vector is copied, not
// emptied.
std::vector<uint8_t> StreamEncoder::Take() {
  std::vector<uint8_t> result;
  if (out_ == &own_) {
    result.swap(own_);
  } else {
    result = *out_;
  }
  return result;
}
