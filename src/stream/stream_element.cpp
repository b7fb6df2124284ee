#include "stream/stream_element.h"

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
