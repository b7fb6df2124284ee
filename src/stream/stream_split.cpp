// The splitter: how many bytes from a group to the next record-starting group.
#include <algorithm>

#include "base/diag.h"
#include "stream/stream_bounds.h"
#include "stream/stream_elem_internal.h"
#include "stream/stream_trace.h"
#include "stream/stream_walker.h"

namespace {

// The splitter's walk from `e` (null: the step to it found nothing more),
// `before` being the element visited before it (the group itself for its
// first child) and `counter` the walk's counter at `e`.
int32_t SplitWalk(const uint8_t* group, uint32_t length, const uint8_t* e, const uint8_t* before,
                  uint32_t counter) {
  const ElemHeader g = ReadElemHeader(group);
  // Distance from group to the end of the last element visited.
  size_t end = before == group ? kElemHeaderSize
                               : static_cast<size_t>(before - group) + kElemHeaderSize + ReadElemHeader(before).size;
  while (e != nullptr) {
    const ElemHeader h = ReadElemHeader(e);
    if (h.size > counter) {
      ReportUnexpectedF("getLenToNextSnapHdr", "Next Hdr. Invalid Record. Size: %lu",
                        static_cast<unsigned long>(h.size));
      return static_cast<int32_t>(length);
    }
    if (h.element < kElemFirstData && IsRecordGroup(h.element)) {
      if (h.type == kTypeGroup && g_diag.debugLevel >= 7) TraceF(7, "getLenToNextSnapHdr", "Next Hdr: %hu", h.element);
      const ElemHeader b = ReadElemHeader(before);
      const int32_t len = static_cast<int32_t>(e - group);
      if (g_diag.debugLevel >= 3) TraceF(3, "getLenToNextSnapHdr",
             "Start Hdr %hu sz=%lu, Len to Next Hdr=%ld (Hdr %hu sz=%lu) and then len %ld",
             g.element, static_cast<unsigned long>(g.size), static_cast<long>(len), b.element,
             static_cast<unsigned long>(b.size), static_cast<long>(counter));
      return len;
    }
    before = e;
    end = static_cast<size_t>(e - group) + kElemHeaderSize + h.size;
    e = ElemNextFast(e, counter);
  }
  // Ran off the end: the record reaches to the end of the last element, never
  // beyond the length the caller gave.
  const int32_t len = static_cast<int32_t>(std::min<size_t>(end, length));
  if (g_diag.debugLevel >= 3) TraceF(3, "getLenToNextSnapHdr",
         "Start Hdr %hu sz=%lu, Len to Next Hdr=%ld (Hdr null) and then length %ld", g.element,
         static_cast<unsigned long>(g.size), static_cast<long>(len), static_cast<long>(counter));
  return len;
}

}  // namespace

int32_t SplitFrom(const uint8_t* group, uint32_t length, const uint8_t* first, const uint8_t* before) {
  // The walk's counter at an element is the bytes from it to the end of the
  // stream: ElemFirst takes the header off the length, every step the element.
  return SplitWalk(group, length, first, before, length - static_cast<uint32_t>(first - group));
}

int32_t SplitAfter(const uint8_t* group, uint32_t length, const uint8_t* visited) {
  uint32_t counter = length - static_cast<uint32_t>(visited - group);
  const uint8_t* e = ElemNextFast(visited, counter);
  return SplitWalk(group, length, e, visited, counter);
}

int32_t getLenToNextSnapHdr(const uint8_t* group, uint32_t length) {
  StreamTrace rt("getLenToNextSnapHdr");
  if (length >= kElemHeaderSize && BytesLeft(group) >= kElemHeaderSize) {
    // A plain element where a record should start is a stretch of its own, so
    // that the walk steps over it (ReadStream refuses it) to the group after.
    const ElemHeader top = ReadElemHeader(group);
    const uint64_t whole = uint64_t{top.size} + kElemHeaderSize;
    if (top.type != kTypeGroup && whole <= length && whole <= BytesLeft(group)) {
      return rt.Exit(static_cast<int32_t>(whole));
    }
  }
  uint32_t counter = length;
  bool failed;
  const uint8_t* e = ElemFirstChecked(group, counter, failed);
  if (e == nullptr) {
    if (failed) {
      ReportUnexpected("invalid header from ElemFirst()", "getLenToNextSnapHdr");
      return rt.Exit(0);
    }
    // A childless group at the very end of the stream: the record is its header.
    const ElemHeader g = ReadElemHeader(group);
    const int32_t len = static_cast<int32_t>(std::min<uint32_t>(length, kElemHeaderSize));
    TraceF(3, "getLenToNextSnapHdr",
           "Start Hdr %hu sz=%lu, Len to Next Hdr=%ld (Hdr null) and then length %ld", g.element,
           static_cast<unsigned long>(g.size), static_cast<long>(len), 0L);
    return rt.Exit(len);
  }
  return rt.Exit(SplitFrom(group, length, e, group));
}

