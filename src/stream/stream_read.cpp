// The group hand-out: ReadStream converts one record-starting group per call,
// and ConvHdrTodx gives the record its type and initial contents.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/hex_dump.h"
#include "base/diag.h"
#include "stream/record.h"
#include "stream/record_catalog.h"
#include "stream/record_init.h"
#include "stream/stream_bounds.h"
#include "stream/stream_elem_internal.h"
#include "stream/stream_options.h"
#include "stream/stream_trace.h"
#include "stream/stream_walker.h"
#include "stream/v6in.h"

namespace {

// The record's header word at `offset` (0 for a record too short to have one).
uint32_t HeaderWord(RecordSpan record, size_t offset) {
  uint32_t t = 0;
  if (record.Holds(sizeof(dxm_header))) std::memcpy(&t, record.data + offset, sizeof t);
  return t;
}

// The record's type word (0 for a record too short to have one).
uint32_t RecordType(RecordSpan record) { return HeaderWord(record, offsetof(dxm_header, type)); }

// Sets the record's next-type word (every answer of ReadStream leaves it saying
// whether more of the stream follows).
void SetNextType(RecordSpan record, uint32_t next) {
  if (!record.Holds(sizeof(dxm_header))) return;
  std::memcpy(record.data + offsetof(dxm_header, next_type), &next, sizeof next);
}

// The group `len` bytes behind p when its header lies inside the buffer, else null.
const uint8_t* Advance(const uint8_t* p, int32_t len) {
  if (len <= 0 || static_cast<size_t>(len) + kElemHeaderSize > BytesLeft(p)) return nullptr;
  return p + len;
}

// size + 8 without wrapping.
uint32_t WholeLength(uint32_t size) {
  return size > UINT32_MAX - kElemHeaderSize ? UINT32_MAX : size + kElemHeaderSize;
}

// The element of the group after the current one: `next`'s, or, past the end
// of a piece of a larger stream, the first group of the next piece.
uint16_t NextElement(const uint8_t* next) {
  return next != nullptr ? ReadElemHeader(next).element : CurrentStream().continuesWith;
}

// The record type a group header names (health groups renumbered in health runs).
uint32_t GroupRecordType(const ElemHeader& h) {
  return CurrentStreamOptions().healthSource ? HealthRecordType(h.element) : h.element;
}

// True when ReadStream may hand `group`, the next group of a collected stream
// (the cursor's remaining bytes from it to the end), to ConvertInOneWalk: no
// trace line of the walks would print, and everything the two walks check
// before the first child is fine (a logical data group with a first child,
// inside the stream and the buffer, not larger than a record can take, of a
// type with a converter and room for it), so nothing is reported before the
// walk starts and every result but the walk's own is known.
bool OneWalkApplies(RecordSpan record, const uint8_t* group) {
  if (!CurrentStreamOptions().oneWalk || g_diag.debugLevel >= 3 || StreamTracePrints()) return false;
  const ElemHeader h = ReadElemHeader(group);
  if (h.type != kTypeGroup || h.size <= kElemHeaderSize) return false;
  const uint64_t whole = uint64_t{h.size} + kElemHeaderSize;
  if (whole > CurrentStream().remaining || whole > BytesLeft(group)) return false;
  const uint8_t* first = group + kElemHeaderSize;
  if (!ElemInBuffer(first) || ReadElemHeader(first).size > kMaxChildSize) return false;
  return OneWalkFits(GroupRecordType(h), record);
}

}  // namespace

uint32_t ConvHdrTodx(RecordSpan record, const uint8_t* group, int16_t* initResult) {
  if (initResult != nullptr) *initResult = 0;
  StreamTrace rt("ConvHdrTodx");
  if (BytesLeft(group) < kElemHeaderSize) return RecordType(record);
  const ElemHeader h = ReadElemHeader(group);
  if (h.type != kTypeGroup) return RecordType(record);
  if (g_diag.debugLevel >= 9) DumpStreamBytes(stderr, group, WholeLength(h.size));
  const uint32_t type = GroupRecordType(h);
  const int16_t rc = InitRecord(record, type);
  if (initResult != nullptr) *initResult = rc;
  return type;
}

int16_t ReadStream(RecordSpan record, const void* buffer, size_t length) {
  StreamCursor& cursor = CurrentStream();
  StreamTrace rt("ReadStream");
  const uint8_t* group;
  const uint8_t* next = nullptr;
  uint32_t remaining = 0;
  int32_t len = 0;  // bytes of this record's stretch of the stream

  const uint8_t* buf = static_cast<const uint8_t*>(buffer);
  if (CurrentStreamOptions().dumpInput && buf != nullptr && length >= kElemHeaderSize) {
    HexDump(stdout, buf, std::min<size_t>(ReadElemHeader(buf).size, length));
  }

  if (cursor.position == nullptr) {
    if (buf == nullptr || length < kElemHeaderSize) {
      ReportUnexpectedF("ReadStream", "Invalid record. element size:%lu for %lu left", 0UL,
                        static_cast<unsigned long>(buf == nullptr ? 0 : length));
      SetNextType(record, 0);
      return rt.Exit<int16_t>(1);
    }
    const ElemHeader h = ReadElemHeader(buf);
    // The walk reads only the bytes the buffer really holds, whatever the
    // outermost header announces; the groups wholly inside are still converted.
    const uint32_t whole = WholeLength(h.size);
    if (whole > length) {
      cursor.faults += 1;
      ReportUnexpectedF("ReadStream", "Invalid record. element size:%lu for %lu left",
                        static_cast<unsigned long>(h.size), static_cast<unsigned long>(length));
    }
    SetStreamBuffer(buf, std::min<size_t>(whole, length));
    group = buf;
    len = static_cast<int32_t>(std::min<size_t>(whole, INT32_MAX));
    if (h.type == kTypeGroup && h.element == kElemCollected) {
      cursor.collected = true;
      cursor.position = buf;
      cursor.remaining = whole;
      if (g_diag.debugLevel >= 3) TraceF(3, "ReadStream", "Hdr:Collected. Total size=%ld", static_cast<long>(whole));
      cursor.streamStart = cursor.bufferStart;
      cursor.streamEnd = cursor.bufferEnd;
      len = getLenToNextSnapHdr(buf, whole);
      remaining = whole - std::min<uint32_t>(static_cast<uint32_t>(len), whole);
      if (remaining != 0) next = Advance(buf, len);
      if (cursor.continued) {
        // A later piece: its header's stretch was handed out with the first
        // piece; the hand-out starts at its first group.
        cursor.next = next;
        cursor.remaining = remaining;
        return rt.Exit(ReadStream(record, buffer, length));
      }
    }
  } else {
    group = cursor.next;
    if (group == nullptr) {
      // Exhausted: the stream stays active (position kept) so that every later
      // call answers 2 until ResetStream, instead of handing the buffer out again.
      SetNextType(record, 0);
      return rt.Exit<int16_t>(2);
    }
    cursor.position = group;
    // Other users of the cursor may have registered buffers of their own meanwhile.
    cursor.bufferStart = cursor.streamStart;
    cursor.bufferEnd = cursor.streamEnd;
    const ElemHeader h = ReadElemHeader(group);  // inside the buffer: the splitter checked it
    if (g_diag.debugLevel >= 3) TraceF(3, "ReadStream", "Hdr: %hu. Size=%hu", h.element, static_cast<unsigned short>(h.size));
    if (OneWalkApplies(record, group)) {
      // Converting the group and finding the next one share one walk of its elements.
      cursor.groupLength = WholeLength(h.size);
      cursor.currentGroup = group;
      cursor.currentRecord = record;
      const uint32_t type = ConvHdrTodx(record, group);
      cursor.currentType = type;
      len = ConvertInOneWalk(type, record, group, cursor.remaining);
      remaining = cursor.remaining - std::min<uint32_t>(static_cast<uint32_t>(len), cursor.remaining);
      next = remaining != 0 ? Advance(group, len) : nullptr;
      SetNextType(record, NextElement(next));
      cursor.next = next;
      cursor.remaining = remaining;
      return rt.Exit<int16_t>(0);
    }
    len = getLenToNextSnapHdr(group, cursor.remaining);
    if (len == 0) {
      cursor.next = nullptr;
      SetNextType(record, 0);
      return rt.Exit<int16_t>(2);
    }
    remaining = cursor.remaining - std::min<uint32_t>(static_cast<uint32_t>(len), cursor.remaining);
    if (remaining != 0) next = Advance(group, len);
  }

  const ElemHeader h = ReadElemHeader(group);
  const uint16_t nextType = NextElement(next);
  if (next != nullptr) {
    if (g_diag.debugLevel >= 4) TraceF(4, "ReadStream", "Type:%hu, length:%lu, %ld, next-Type: %hu", h.element,
           static_cast<unsigned long>(h.size), static_cast<long>(len), nextType);
  } else {
    if (g_diag.debugLevel >= 4) TraceF(4, "ReadStream", "Type:%hu, length:%lu, %ld, next-Type: null", h.element,
           static_cast<unsigned long>(h.size), static_cast<long>(len));
  }

  cursor.groupLength = WholeLength(h.size);
  uint32_t counter = cursor.groupLength;
  const uint8_t* first = ElemFirstFast(group, counter);
  if (first != nullptr) {
    const uint32_t childSize = ReadElemHeader(first).size;
    if (childSize > kMaxChildSize) {
      ReportUnexpectedF("ReadStream", "Invalid size %lu (%08x)", static_cast<unsigned long>(childSize),
                        childSize);
      DumpStreamBytes(stderr, first, 256);
      cursor.next = next;
      cursor.remaining = remaining;
      SetNextType(record, nextType);
      return rt.Exit<int16_t>(1);
    }
  }

  if (h.type != kTypeGroup) {
    // Only a logical data group names a record type. Anything else has no
    // record to become: converting it would leave the previous record in the
    // buffer and hand that out a second time.
    ReportErrorF("ReadStream",
                 "Invalid record: element %hu of data type %hu is not a logical data group; skipped",
                 h.element, h.type);
    cursor.next = next;
    cursor.remaining = remaining;
    SetNextType(record, nextType);
    return rt.Exit<int16_t>(1);
  }

  cursor.currentGroup = group;
  cursor.currentRecord = record;
  int16_t initRc = 0;
  const uint32_t type = ConvHdrTodx(record, group, &initRc);
  cursor.currentType = type;
  SetNextType(record, nextType);
  // A record that could not be initialised for a type with a converter (no room
  // for it) is not converted; types without one still get v6in's messages.
  const int16_t rc = initRc != 0 && V6HasConverter(type) ? 1 : v6in(type, record, group);
  SetNextType(record, nextType);
  if (g_diag.debugLevel >= 4) TraceF(4, "ReadStream", "dxm Type:%lu, length:%lu, next-Type: %lu",
         static_cast<unsigned long>(RecordType(record)),
         static_cast<unsigned long>(HeaderWord(record, offsetof(dxm_header, size))),
         static_cast<unsigned long>(nextType));
  cursor.next = next;
  cursor.remaining = remaining;
  return rt.Exit(rc);
}
