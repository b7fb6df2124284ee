// The stream walker's cursor (the call's, bound by the run context) and its
// resets.
#include <cstdio>

#include "base/hex_dump.h"

#include "stream/stream_bounds.h"
#include "stream/stream_walker.h"


// Clearing position makes the next ReadStream call start a new stream from its buffer argument;
// the buffer bounds, next and remaining are left as they are.
void ResetStream() {
  CurrentStream().collected = false;
  CurrentStream().position = nullptr;
  CurrentStream().faults = 0;
  CurrentStream().continued = false;
  CurrentStream().continuesWith = 0;
}

// continuesWith is what NextElement reports past the end of this piece, when no group of the
// buffer follows.
void ContinueStream(bool continued, uint16_t nextElement) {
  CurrentStream().continued = continued;
  CurrentStream().continuesWith = nextElement;
}

// A null buffer gives a null end as well, so BytesLeft then answers 0 for every pointer.
void SetStreamBuffer(const void* buffer, size_t length) {
  const uint8_t* p = static_cast<const uint8_t*>(buffer);
  CurrentStream().bufferStart = p;
  CurrentStream().bufferEnd = p != nullptr ? p + length : nullptr;
}

// Clamping to BytesLeft means a pointer outside the buffer prints nothing at all.
void DumpStreamBytes(FILE* out, const uint8_t* p, size_t n) {
  const size_t left = BytesLeft(p);
  if (n > left) n = left;
  if (n == 0) return;
  HexDump(out, p, n);
}
