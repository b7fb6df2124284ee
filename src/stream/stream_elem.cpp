// The element cursor: ElemFirst and ElemNext, the one way to visit a group's children.
#include "stream/stream_elem_internal.h"

#include <cstdio>

#include "base/diag.h"
#include "stream/stream_bounds.h"
#include "stream/stream_trace.h"

namespace {

// Reports a child that does not lie wholly inside the buffer.
void ReportOutside(const char* routine, const uint8_t* p) {
  // The size is read only when a whole header is readable, else 0 is printed, so the report itself
  // stays within the buffer.
  const size_t left = BytesLeft(p);
  const unsigned long size = left >= kElemHeaderSize ? ReadElemHeader(p).size : 0;
  ReportUnexpectedF(routine, "Invalid record. element size:%lu for %lu left", size,
                    static_cast<unsigned long>(left));
}

}  // namespace

// Every refusal counts one fault on the cursor before it reports; kNotGroup also dumps up to 256
// bytes, cut at the buffer's end by DumpStreamBytes.
const uint8_t* ElemFirstRefused(const uint8_t* at, uint32_t remaining, ElemFirstFault fault) {
  CurrentStream().faults += 1;
  switch (fault) {
    case ElemFirstFault::kNull: ReportUnexpected("invalid entry (NULL)", "ElemFirst"); break;
    case ElemFirstFault::kOutside:
      ReportUnexpected("invalid entry (outside the buffer)", "ElemFirst");
      break;
    case ElemFirstFault::kTooLarge:
      ReportUnexpectedF("ElemFirst", "Invalid record. element size:%lu for %lu left",
                        static_cast<unsigned long>(ReadElemHeader(at).size),
                        static_cast<unsigned long>(remaining));
      break;
    case ElemFirstFault::kNotGroup:
      ReportUnexpectedF("ElemFirst", "Invalid entry for %hu", ReadElemHeader(at).type);
      DumpStreamBytes(stderr, at, 256);
      break;
    case ElemFirstFault::kChildOutside: ReportOutside("ElemFirst", at); break;
  }
  return nullptr;
}

// The printed size is the counter less the header, or 0 when the counter holds no more than the
// header, so it cannot wrap.
void ElemFirstTrace(uint32_t remaining) {
  TraceF(8, "ElemFirst", "Header. size=%lu",
         static_cast<unsigned long>(remaining >= kElemHeaderSize ? remaining - kElemHeaderSize : 0));
}

// The failed flag is dropped here: the caller sees null both for a refused group and for a group
// with no children to visit.
const uint8_t* ElemFirst(const uint8_t* group, uint32_t& remaining) {
  StreamTrace rt("ElemFirst", "%lu", remaining);
  bool failed;
  return rt.ExitPtr(ElemFirstChecked(group, remaining, failed));
}

// The checks follow ElemNextUntraced's order, so the message names the first one that failed.
const uint8_t* ElemNextRefused(const uint8_t* element, uint32_t remaining) {
  CurrentStream().faults += 1;
  if (element == nullptr) {
    ReportUnexpected("invalid entry (NULL)", "ElemNext");
    return nullptr;
  }
  if (!ElemInBuffer(element)) {
    ReportOutside("ElemNext", element);
    return nullptr;
  }
  const ElemHeader h = ReadElemHeader(element);
  if (remaining == 0) {
    ReportUnexpectedF("ElemNext", "Invalid entry. Zero bytes left. element size:%hu for %lu left",
                      static_cast<unsigned short>(h.size), static_cast<unsigned long>(remaining));
  } else if (h.size > remaining) {
    ReportUnexpectedF("ElemNext", "Invalid record. element size:%hu for %lu left",
                      static_cast<unsigned short>(h.size), static_cast<unsigned long>(remaining));
  } else {
    // Reached when the data fit the counter but data plus header did not: size 10 with 15 left
    // gives total 18 and reports "element size:18 for 15 left".
    ReportUnexpectedF("ElemNext", "Invalid record. element size:%ld for %ld left",
                      static_cast<long>(uint64_t{h.size} + kElemHeaderSize),
                      static_cast<long>(remaining));
  }
  return nullptr;
}

// The trace object records entry with the counter and logs the returned pointer on exit.
const uint8_t* ElemNextTraced(const uint8_t* element, uint32_t& remaining) {
  StreamTrace rt("ElemNext", "Size %lu", remaining);
  return rt.ExitPtr(ElemNextUntraced(element, remaining));
}

// The public form traces only when the stream trace prints, and otherwise takes the inline checks.
const uint8_t* ElemNext(const uint8_t* element, uint32_t& remaining) {
  return ElemNextFast(element, remaining);
}
