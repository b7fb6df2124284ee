// Checked access to the buffer registered with the walker: every element the
// walker hands out lies wholly inside it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "stream/stream_walker.h"

// Bytes readable from p to the end of the registered buffer; 0 when p lies outside it.
inline size_t BytesLeft(const uint8_t* p) {
  const uintptr_t a = reinterpret_cast<uintptr_t>(p);
  const StreamCursor& cursor = CurrentStream();
  const uintptr_t s = reinterpret_cast<uintptr_t>(cursor.bufferStart);
  const uintptr_t e = reinterpret_cast<uintptr_t>(cursor.bufferEnd);
  if (p == nullptr || a < s || a > e) return 0;
  return static_cast<size_t>(e - a);
}

// True when the header and the data of the element at p lie inside the buffer.
inline bool ElemInBuffer(const uint8_t* p) {
  const size_t left = BytesLeft(p);
  return left >= kElemHeaderSize && ReadElemHeader(p).size <= left - kElemHeaderSize;
}

// Writes a hexadecimal dump of up to n bytes from p (never past the buffer's end) to out.
void DumpStreamBytes(FILE* out, const uint8_t* p, size_t n);
