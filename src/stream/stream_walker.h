// Walker of DB2's self-describing monitor stream: an element cursor over a
// group's children (ElemFirst/ElemNext), the splitter that cuts a buffer into
// one stretch per record (getLenToNextSnapHdr) and the hand-out of one record
// per call (ReadStream). Every read is bounded by the buffer registered with
// the cursor, whatever sizes the headers inside claim. Where no trace line of
// theirs prints, ReadStream converts a record of a collected stream and finds
// where the next one starts in one walk of its elements (ConvertInOneWalk).
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/context_slot.h"
#include "stream/record_span.h"
#include "stream/stream_element.h"

// State of the walker for one call (single-threaded, not reentrant).
struct StreamCursor {
  bool collected = false;               // a collected stream is being handed out
  const uint8_t* position = nullptr;    // group handed out last (collected mode)
  const uint8_t* next = nullptr;        // next group to hand out, or null
  uint32_t remaining = 0;               // bytes from the current (then next) group to the end
  uint32_t groupLength = 0;             // counter handed to ElemFirst for the current group
  const uint8_t* currentGroup = nullptr;  // header of the group being converted
  RecordSpan currentRecord;             // record being filled
  uint32_t currentType = 0;             // record type of the group being converted
  const uint8_t* bufferStart = nullptr;  // the bytes the walker may read: [start, end)
  const uint8_t* bufferEnd = nullptr;
  const uint8_t* streamStart = nullptr;  // bounds of the collected stream being handed out
  const uint8_t* streamEnd = nullptr;
  // Damage reports of the walk since ResetStream: a group or element that
  // does not lie within its group or the buffer.
  uint32_t faults = 0;
  // A collected stream too large for one buffer is handed out in pieces, each
  // wrapped in a header like the stream's own (see ContinueStream).
  bool continued = false;         // the piece's wrapper header is not a record of its own
  uint16_t continuesWith = 0;     // element of the group after this piece, 0 at the end
};
// The walker state of the call in progress (a standby instance outside a
// call, see base/context_slot.h).
inline StreamCursor& CurrentStream() { return ContextSlot<StreamCursor>::Get(); }

// Largest first child of a group that ReadStream accepts (the output record buffer size).
constexpr uint32_t kMaxChildSize = 0x2000B0;

// Clears the collected-stream state and the fault count; called before a
// fresh buffer is walked.
void ResetStream();

// Says that the buffer walked next (after ResetStream) is a piece of a
// collected stream: `continued` when an earlier piece already handed out the
// stream's own record (the piece's header only wraps whole groups), and
// `nextElement` the element of the group the next piece starts with (0 for
// the last piece), so that every record's next-type word says what the whole
// stream holds after it.
void ContinueStream(bool continued, uint16_t nextElement);

// Registers the buffer that ElemFirst/ElemNext may read (ReadStream does this
// itself; other callers of the cursor register their buffer first).
void SetStreamBuffer(const void* buffer, size_t length);

// True when an element id starts a record of its own (ids below 200 other than
// the switch groups 21-27 and the time-stamp switch group 38).
inline bool IsRecordGroup(uint32_t element) {
  return element < 21 || (element >= 28 && element != kElemTimestampSw);
}

// First child of `group`, or null; `remaining` (loaded with the group's size to
// walk its children, size + 8 for the whole group) is reduced by 8.
const uint8_t* ElemFirst(const uint8_t* group, uint32_t& remaining);

// The element after `element`, or null when the counter is used up or on error.
const uint8_t* ElemNext(const uint8_t* element, uint32_t& remaining);

// Bytes from `group` to the next record-starting group, `length` being the
// bytes from `group` to the end of the stream; 0 on error.
int32_t getLenToNextSnapHdr(const uint8_t* group, uint32_t length);

// Gives `record` the type of `group` (health groups renumbered in health runs)
// and initialises it; returns the type the group is converted as (the record's
// previous type when the header is not a group); *initResult, when given,
// receives InitRecord's result (0 when the record was not initialised anew).
// ReadStream refuses a header that is not a group before it gets here.
uint32_t ConvHdrTodx(RecordSpan record, const uint8_t* group, int16_t* initResult = nullptr);

// Converts the next group of `buffer` (`length` real bytes) into `record`
// (written only within its room): 0 converted, 1 rejected (a top element that
// is not a logical data group among them, reported) or no converter,
// 2 collected stream exhausted.
int16_t ReadStream(RecordSpan record, const void* buffer, size_t length);
