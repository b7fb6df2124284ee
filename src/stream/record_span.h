// A record and its room: the pointer to a record's first byte and the number
// of bytes usable from there. The room travels with the record through
// initialisation, conversion, text appends and printing; Holds() is the one
// check that a record's room takes a number of bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>

// Largest used length of a record: texts are addressed by 16-bit offsets that
// are also used as signed indexes, so everything lies within these bytes.
constexpr size_t kRecordMaxBytes = 32767;

template <typename Byte>
struct BasicRecordSpan {
  Byte* data = nullptr;
  uint32_t capacity = 0;  // bytes usable from `data`

  constexpr BasicRecordSpan() = default;
  // A record at `record` with `room` usable bytes (a room above 4 GiB counts as 4 GiB).
  BasicRecordSpan(std::conditional_t<std::is_const_v<Byte>, const void*, void*> record, size_t room)
      : data(static_cast<Byte*>(record)),
        capacity(room > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(room)) {}
  // A writable record viewed for reading.
  template <typename Other, typename = std::enable_if_t<std::is_const_v<Byte> && !std::is_const_v<Other>>>
  constexpr BasicRecordSpan(const BasicRecordSpan<Other>& other)  // NOLINT: implicit on purpose
      : data(other.data), capacity(other.capacity) {}

  // True when the record's room holds `bytes` from its first byte.
  constexpr bool Holds(size_t bytes) const { return data != nullptr && bytes <= capacity; }
  // The most bytes the record's used length may reach: its room, at most kRecordMaxBytes.
  constexpr size_t UsableBytes() const { return capacity < kRecordMaxBytes ? capacity : kRecordMaxBytes; }
};

// A record that may be written.
using RecordSpan = BasicRecordSpan<unsigned char>;
// A record that is only read (printing, text lookups).
using RecordView = BasicRecordSpan<const unsigned char>;
