// The element header of DB2's self-describing monitor stream and its data type
// codes, with the one checked way to read a header from a byte buffer.
#pragma once
#include <cstdint>
#include <cstring>

// Length of every element header: u32 size, u16 data type, u16 element id.
constexpr uint32_t kElemHeaderSize = 8;

// Data type codes of the stream.
enum ElemDataType : uint16_t {
  kTypeGroup = 1,       // "Group-Hdr": the data are child elements
  kTypeChar = 50,       // "char": text, not terminated
  kTypeUint8 = 51,      // "sqluint8"
  kTypeInt8 = 52,       // "sqlint8"
  kTypeInt16 = 53,      // "sqlint16"
  kTypeUint16 = 54,     // "sqluint16"
  kTypeInt32 = 55,      // "sqlint32"
  kTypeUint32 = 56,     // "sqluint32"
  kTypeUint64 = 57,     // "sqluint64"
  kTypeInt64 = 58,      // "sqlint64"
  kTypeBlob = 59,       // "blob-ce": opaque bytes
};

// Element ids with a meaning of their own to the walker and the readers.
enum ElemId : uint16_t {
  kElemCollected = 20,      // the collected group that wraps a whole snapshot
  kElemSwitchList = 21,     // the switch list group
  kElemTimestampSw = 38,    // the time-stamp switch group
  kElemFirstData = 200,     // ids from here up are data elements (or time groups)
  kElemSeconds = 300,       // seconds child of a time group
  kElemMicrosec = 301,      // microseconds child of a time group
};

// A decoded element header.
struct ElemHeader {
  uint32_t size;     // data bytes after the header
  uint16_t type;     // data type code
  uint16_t element;  // element id
};

// Reads the header at p (the caller guarantees 8 readable bytes).
inline ElemHeader ReadElemHeader(const uint8_t* p) {
  ElemHeader h;
  std::memcpy(&h.size, p, 4);
  std::memcpy(&h.type, p + 4, 2);
  std::memcpy(&h.element, p + 6, 2);
  return h;
}

// Which byte order the 4-byte data element `element` at `p` (its header and
// data: 12 readable bytes) was written in: 0 this machine's, 1 the other,
// -1 when `p` holds no such element in either order.
int ByteOrderOfWordElement(const uint8_t* p, uint16_t element);

// Printable name of a data type code ("Group-Hdr", "char", ...; "?" when unknown).
const char* ElemTypeName(uint16_t type);
