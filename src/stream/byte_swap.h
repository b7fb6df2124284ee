// Byte-order reversal of values held in byte buffers (data written by a
// machine of the other byte order). Each routine reverses `width` bytes in
// place; the caller has checked that they lie inside its buffer.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>

// Reverses the `width` bytes at `p` (width 0 or 1: nothing to do).
inline void SwapInPlace(uint8_t* p, size_t width) { std::reverse(p, p + width); }

// Reverses the byte order of a 32-bit value.
inline uint32_t SwapU32(uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

// Reverses the byte order of a 16-bit value.
inline uint16_t SwapU16(uint16_t v) { return static_cast<uint16_t>((v >> 8) | (v << 8)); }
