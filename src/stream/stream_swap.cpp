// SwapStream: one linear pass over element headers.
#include "stream/stream_swap.h"

#include "stream/byte_swap.h"
#include "stream/stream_element.h"

namespace {
// Data bytes of a number of data type `type`, 0 for everything not swapped.
size_t NumberWidth(uint16_t type) {
  switch (type) {
    case kTypeInt16: case kTypeUint16: return 2;
    case kTypeInt32: case kTypeUint32: return 4;
    case kTypeInt64: case kTypeUint64: return 8;
    default: return 0;
  }
}
}  // namespace

void SwapStream(uint8_t* stream, size_t length, bool fromNative) {
  if (stream == nullptr) return;
  size_t pos = 0;
  while (kElemHeaderSize <= length - pos) {
    uint8_t* h = stream + pos;
    const ElemHeader native = ReadElemHeader(h);
    SwapInPlace(h, 4);
    SwapInPlace(h + 4, 2);
    SwapInPlace(h + 6, 2);
    const ElemHeader e = fromNative ? native : ReadElemHeader(h);
    pos += kElemHeaderSize;
    if (e.type == kTypeGroup) continue;  // its children follow
    if (e.size > length - pos) break;    // data past the end: the walker reports it
    const size_t width = NumberWidth(e.type);
    if (width != 0 && e.size >= width) SwapInPlace(stream + pos, width);
    pos += e.size;
  }
}
