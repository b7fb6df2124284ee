// The element cursor's inner forms, for the walker's own routines: the checks
// of ElemFirst/ElemNext inline, with every report out of line, so the walk
// over a stream's elements stays cheap.
#pragma once
#include <cstdint>

#include "base/diag.h"
#include "stream/stream_bounds.h"
#include "stream/stream_trace.h"
#include "stream/stream_walker.h"

// What ElemFirst found wrong with a group or its first child.
enum class ElemFirstFault : uint8_t { kNull, kOutside, kTooLarge, kNotGroup, kChildOutside };

// The reports of ElemFirst (`at`: the group, or for kChildOutside its first
// child); each returns null.
[[gnu::cold, gnu::noinline]] const uint8_t* ElemFirstRefused(const uint8_t* at, uint32_t remaining,
                                                             ElemFirstFault fault);
// ElemFirst's trace line of a group whose counter is `remaining`.
[[gnu::noinline]] void ElemFirstTrace(uint32_t remaining);

// ElemFirst that also tells whether it failed (as opposed to finding no child).
inline const uint8_t* ElemFirstChecked(const uint8_t* group, uint32_t& remaining, bool& failed) {
  failed = true;
  if (group == nullptr) return ElemFirstRefused(group, remaining, ElemFirstFault::kNull);
  if (BytesLeft(group) < kElemHeaderSize) return ElemFirstRefused(group, remaining, ElemFirstFault::kOutside);
  const ElemHeader h = ReadElemHeader(group);
  const StreamCursor& cursor = CurrentStream();
  if (cursor.collected && h.size > cursor.remaining) {
    return ElemFirstRefused(group, remaining, ElemFirstFault::kTooLarge);
  }
  if (h.type != kTypeGroup) return ElemFirstRefused(group, remaining, ElemFirstFault::kNotGroup);
  failed = false;
  if (g_diag.debugLevel >= 8) ElemFirstTrace(remaining);
  // A counter that holds no more than the header leaves nothing to visit (and
  // must not wrap below zero).
  if (remaining <= kElemHeaderSize) {
    remaining = 0;
    return nullptr;
  }
  remaining -= kElemHeaderSize;
  const uint8_t* child = group + kElemHeaderSize;
  if (!ElemInBuffer(child)) {
    failed = true;
    return ElemFirstRefused(child, remaining, ElemFirstFault::kChildOutside);
  }
  return child;
}

// ElemFirst for the walker's loops: its routine trace only when it prints.
inline const uint8_t* ElemFirstFast(const uint8_t* group, uint32_t& remaining) {
  if (StreamTracePrints()) return ElemFirst(group, remaining);
  bool failed;
  return ElemFirstChecked(group, remaining, failed);
}

// ElemNext with its routine trace (used when the trace prints).
const uint8_t* ElemNextTraced(const uint8_t* element, uint32_t& remaining);

// The reports of ElemNext; each returns null.
[[gnu::cold, gnu::noinline]] const uint8_t* ElemNextRefused(const uint8_t* element, uint32_t remaining);

// ElemNext without the trace bookkeeping: the same checks and results.
inline const uint8_t* ElemNextUntraced(const uint8_t* element, uint32_t& remaining) {
  if (!ElemInBuffer(element) || remaining == 0) return ElemNextRefused(element, remaining);
  const ElemHeader h = ReadElemHeader(element);
  if (h.size > remaining) return ElemNextRefused(element, remaining);
  if (g_diag.debugLevel >= 9) {
    TraceF(9, "ElemNext", "Input Hdr: size:%lu, type:%hu, element:%hu",
           static_cast<unsigned long>(h.size), h.type, h.element);
  }
  const uint64_t total = uint64_t{h.size} + kElemHeaderSize;
  if (remaining >= total) {
    remaining -= static_cast<uint32_t>(total);
  } else if (remaining == h.size) {
    // The element's data fit exactly but its header was not counted: the last child.
    remaining = 0;
  } else {
    return ElemNextRefused(element, remaining);
  }
  if (remaining == 0) return nullptr;
  const uint8_t* next = element + total;  // inside the buffer: ElemInBuffer(element) held
  if (!ElemInBuffer(next)) return ElemNextRefused(next, remaining);
  return next;
}

// ElemNext for the walker's loops: traced only when the trace prints.
inline const uint8_t* ElemNextFast(const uint8_t* element, uint32_t& remaining) {
  if (StreamTracePrints()) return ElemNextTraced(element, remaining);
  return ElemNextUntraced(element, remaining);
}

// Whether ElemNext prints trace lines at the current depth (it does not
// change while a group's children are walked).
inline bool ElemNextTracing() { return g_diag.debugLevel >= 9 || StreamTracePrints(); }

// ElemNext for a walk that has read the header `h` of the element it was
// handed (by ElemFirst or ElemNext, so it lies in the buffer with its data)
// and found h.size within `remaining`: the same results as ElemNextFast,
// without checking again what the walk already knows.
// `traced` is ElemNextTracing() of the walk.
inline const uint8_t* ElemNextAfter(const uint8_t* element, const ElemHeader& h, uint32_t& remaining,
                                    bool traced) {
  if (traced) return ElemNextFast(element, remaining);
  const uint64_t total = uint64_t{h.size} + kElemHeaderSize;
  if (remaining >= total) {
    remaining -= static_cast<uint32_t>(total);
  } else if (remaining == h.size) {
    remaining = 0;  // the last child, its header not counted
  } else {
    return ElemNextRefused(element, remaining);
  }
  if (remaining == 0) return nullptr;
  // The element lies in the buffer with its data, so `next`, the first byte
  // after them, is inside or at the end: ElemInBuffer(next) comes down to
  // room for its header and data.
  const uint8_t* next = element + total;
  const size_t left = static_cast<size_t>(CurrentStream().bufferEnd - next);
  if (left < kElemHeaderSize || ReadElemHeader(next).size > left - kElemHeaderSize) {
    return ElemNextRefused(next, remaining);
  }
  return next;
}

// The splitter's walk (getLenToNextSnapHdr) over the elements from a group's
// first child on, `length` being the bytes from `group` to the end of the
// stream; both return the bytes from `group` to the next record-starting
// group, with the splitter's traces and reports. The converter's one walk
// over a record hands the rest of the splitter's work to them.
// From `first`, the group's first child as ElemFirst hands it out (`before`:
// the group itself).
int32_t SplitFrom(const uint8_t* group, uint32_t length, const uint8_t* first, const uint8_t* before);
// From the step after `visited`, an element the walk has visited and passed
// (its size within the walk's counter, not starting a record).
int32_t SplitAfter(const uint8_t* group, uint32_t length, const uint8_t* visited);
