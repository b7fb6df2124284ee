/*
 * Decodes element headers in either byte order and names data type codes for traces.
 * ByteOrderOfWordElement reads the header as stored, then byte-swapped, and accepts the first
 * reading whose id matches, whose size is 4 and whose type is a 32-bit integer.
 */
#include "stream/stream_element.h"

#include "stream/byte_swap.h"

namespace {

// Each field is swapped on its own, since the header is three separate integers rather than one
// word.
ElemHeader HeaderIn(const uint8_t* p, bool swapped) {
  ElemHeader h = ReadElemHeader(p);
  if (swapped) {
    h.size = SwapU32(h.size);
    h.type = SwapU16(h.type);
    h.element = SwapU16(h.element);
  }
  return h;
}

}  // namespace

int ByteOrderOfWordElement(const uint8_t* p, uint16_t element) {
  // The native reading is tried first, so a header that matches in both orders counts as this
  // machine's.
  for (int swapped = 0; swapped < 2; ++swapped) {
    const ElemHeader h = HeaderIn(p, swapped != 0);
    if (h.element == element && h.size == 4 && (h.type == kTypeUint32 || h.type == kTypeInt32)) {
      return swapped;
    }
  }
  return -1;
}

const char* ElemTypeName(uint16_t type) {
  switch (type) {
    case kTypeGroup: return "Group-Hdr";
    case kTypeChar: return "char";
    case kTypeUint8: return "sqluint8";
    case kTypeInt8: return "sqlint8";
    case kTypeInt16: return "sqlint16";
    case kTypeUint16: return "sqluint16";
    case kTypeInt32: return "sqlint32";
    case kTypeUint32: return "sqluint32";
    case kTypeUint64: return "sqluint64";
    case kTypeInt64: return "sqlint64";
    case kTypeBlob: return "blob-ce";
    default: return "?";
  }
}
