// LogHdrRead: the event log header, which sets the data version and the byte
// order of everything after it, converted into the first record.
#include <cstring>
#include <new>

#include "acquire/event/evt_log_read.h"
#include "acquire/event/evt_source.h"
#include "acquire/event/evt_state.h"
#include "acquire/server/snap_version.h"
#include "base/diag.h"
#include "base/status.h"
#include "stream/byte_swap.h"
#include "stream/raw_layout.h"
#include "stream/record.h"
#include "stream/record_desc.h"
#include "stream/record_fields.h"
#include "stream/stream_swap.h"
#include "stream/stream_walker.h"
#include "stream/v5in.h"

namespace {

// Data versions from here on are self-describing streams.
constexpr uint32_t kFirstStreamVersion = 5;
// Input type of the version 5 log header.
constexpr uint32_t kV5LogHeaderInput = 16;
// Record type of the event log header.
constexpr uint32_t kLogHeaderType = 114;

// Allocates the event buffer on first use: 0, or 12 after reporting.
int EnsureEventBuffer(EvtState& kept) {
  if (kept.buffer) return 0;
  TraceF(5, "LogHdrRead", "\"event buffer malloc(%d)\"", static_cast<int>(kEvtBufferSize));
  kept.buffer.reset(new (std::nothrow) uint8_t[kEvtBufferSize]);
  if (!kept.buffer) {
    ReportErrorF("LogHdrRead", "malloc(%d) failed", static_cast<int>(kEvtBufferSize));
    return kStatusNoMemory;
  }
  return 0;
}

// Gives a stream-converted log header record the byte order and version of
// the prefix, which its stream form does not carry.
void SetPrefixFields(RecordSpan span, int32_t byteOrder, uint32_t version) {
  void* record = span.data;
  const RecordDesc* d = FindRecordDesc(kLogHeaderType);
  dxm_header h;
  std::memcpy(&h, record, sizeof h);
  if (d == nullptr || h.type != kLogHeaderType) return;
  const int order = static_cast<int>(dxm_event_log_header_field::byte_order);
  const int ver = static_cast<int>(dxm_event_log_header_field::version);
  SetField(record, d->fields[order], static_cast<uint32_t>(byteOrder));
  SetField(record, d->fields[ver], version);
  SetFieldMark(record, *d, order, kMarkSet);
  SetFieldMark(record, *d, ver, kMarkSet);
}

// The byte_order element (DB2 gives it 0 for a little-endian writer, -1 for
// a big-endian one), the first child of the log header group.
constexpr uint16_t kElemByteOrder = 520;

// Turns the run to the other byte order, with the prefix's version word,
// saying so once at debug level 1.
void FlipByteOrder(EvtReader* run, uint32_t* version, const char* why) {
  run->swapBytes = run->swapBytes != 0 ? 0 : 1;
  *version = SwapU32(*version);
  run->info->dataVersion = *version;
  TraceF(1, "LogHdrRead", "Event Log %s: %s says it was written %s; not its prefix's byte order",
         run->fileName, why, run->swapBytes != 0 ? "big-endian" : "little-endian");
}

// The byte order the record shows: the data were converted to this machine's
// order, so a log written in the other order shows 0 like a native one (the
// note at the start of the run tells the two apart).
int32_t NativeOrder(const EvtReader* run, int32_t byteOrder) {
  return run->swapBytes != 0 ? 0 : byteOrder;
}

// Reports a header whose length cannot be read: status 4.
int BadLength(const EvtReader* run, uint64_t length) {
  ReportErrorF("LogHdrRead", "Event File %s has a log header length of %llu bytes; not readable",
               run->fileName, static_cast<unsigned long long>(length));
  return kStatusSourceError;
}

}  // namespace

int LogHdrRead(EvtReader* run, RecordSpan record) {
  RoutineTrace rt("LogHdrRead");
  if (IsPipeSource(run)) {
    std::snprintf(run->fileName, sizeof run->fileName, "%s", run->sourceName);
  }
  uint8_t prefix[kLogPrefixSize];
  if (LogRead(run, prefix, sizeof prefix) != 0) {
    ReportErrorF("LogHdrRead", "No data read from Event File %s", run->fileName);
    return rt.Exit(kStatusSourceError);
  }
  int32_t byteOrder;
  uint32_t length, version;
  std::memcpy(&byteOrder, prefix, 4);
  std::memcpy(&length, prefix + 4, 4);
  std::memcpy(&version, prefix + 8, 4);
  run->invalidLog = byteOrder != 0 && byteOrder != -1;
  if (!run->invalidLog) {
    run->swapBytes = byteOrder == -1 ? 1 : 0;
    if (run->swapBytes != 0) {
      length = SwapU32(length);
      version = SwapU32(version);
      ReportNoteF("LogHdrRead", "Event Log %s was written in the other byte order; converted",
                  run->fileName);
    }
    run->info->dataVersion = version;
    if (version > HighestKnownMonVersion()) {
      ReportWarning("Later version of Event Log", "LogHdrRead");
      ReportWarning("Some data from Event Log may be incorrectly processed", "LogHdrRead");
    }
  } else {
    ReportWarning("Detected invalid Event File. Try Snapshot processing)", "LogHdrRead");
    run->swapBytes = 0;
    run->info->dataVersion = kFirstStreamVersion;
    length = static_cast<uint32_t>(byteOrder);  // a bare stream: its first word is its length
  }
  int status = EnsureEventBuffer(run->kept);
  if (status != 0) return rt.Exit(status);
  uint8_t* buf = run->kept.buffer.get();
  std::memcpy(buf, prefix, sizeof prefix);
  run->recordsRead = 1;
  if (run->invalidLog || run->info->dataVersion < kFirstStreamVersion) {
    // The length counts the prefix.
    if (length < kLogPrefixSize || length > kEvtBufferSize) return rt.Exit(BadLength(run, length));
    if (LogRead(run, buf + kLogPrefixSize, length - kLogPrefixSize) != 0) {
      ReportErrorF("LogHdrRead", "Error reading Log Header from Event File %s", run->fileName);
      return rt.Exit(kStatusSourceError);
    }
    run->info->sourceProgress += length;
    if (run->invalidLog) {
      ResetStream();
      status = ReadStream(record, buf, length);
    } else {
      const RawLayout* layout = FindRawLayout(kV5LogHeaderInput);
      if (run->swapBytes != 0 && layout != nullptr) {
        SwapRawFields(*layout, buf, length, run->info->dataVersion);
      }
      status = convertV5Rec(record, buf, length, run->info->dataVersion);
      if (status == kV5TextOutside) status = 0;  // the log header has no such text
      if (status == kV5Short && layout != nullptr) {
        ReportErrorF("LogHdrRead",
                     "Log Header of Event File %s: %u bytes, shorter than its layout (%u); "
                     "not converted",
                     run->fileName, length,
                     static_cast<unsigned>(RawLayoutLength(*layout, run->info->dataVersion)));
      }
      if (status == 0) SetPrefixFields(record, NativeOrder(run, byteOrder), version);
    }
  } else {
    // The log header group follows the prefix. DB2 writes a dummy value (200)
    // into the prefix's length word and does not use it; the group's own
    // element header tells where the first event record starts.
    uint8_t* stream = buf + kLogPrefixSize;
    if (LogRead(run, stream, kElemHeaderSize) != 0) {
      ReportErrorF("LogHdrRead", "Error reading Log Header from Event File %s", run->fileName);
      return rt.Exit(kStatusSourceError);
    }
    uint32_t groupSize;
    std::memcpy(&groupSize, stream, 4);
    // DB2 documents the prefix's byte-order word as not used by the stream
    // form. The log header group starts with its own byte_order element,
    // which says how the data were written; where it and the prefix
    // disagree, the element holds. A log without it is judged by whether
    // its group size fits in one order only.
    const uint32_t room = kEvtBufferSize - kLogPrefixSize - kElemHeaderSize;
    const uint32_t asPrefix = run->swapBytes != 0 ? SwapU32(groupSize) : groupSize;
    const uint32_t asOther = SwapU32(asPrefix);
    constexpr uint32_t kWordElement = kElemHeaderSize + 4;
    uint32_t have = 0;  // bytes of the group's data already read
    if (asPrefix >= kWordElement && asOther >= kWordElement &&
        (asPrefix <= room || asOther <= room)) {
      if (LogRead(run, stream + kElemHeaderSize, kWordElement) != 0) {
        ReportErrorF("LogHdrRead", "Error reading Log Header from Event File %s", run->fileName);
        return rt.Exit(kStatusSourceError);
      }
      have = kWordElement;
      const int order = ByteOrderOfWordElement(stream + kElemHeaderSize, kElemByteOrder);
      if (order >= 0 && order != run->swapBytes) FlipByteOrder(run, &version, "its byte_order element");
    }
    if (have == 0 && asPrefix > room && asOther <= room) FlipByteOrder(run, &version, "its log header's size");
    if (run->swapBytes != 0) groupSize = SwapU32(groupSize);
    const uint64_t groupLength = uint64_t{kElemHeaderSize} + groupSize;
    if (groupLength > kEvtBufferSize - kLogPrefixSize || groupSize < have) {
      return rt.Exit(BadLength(run, groupLength));
    }
    if (groupLength != length) {
      TraceF(6, "LogHdrRead", "\"log prefix length word %u not used; log header group %u bytes\"",
             length, static_cast<unsigned>(groupLength));
    }
    length = static_cast<uint32_t>(groupLength);
    if (LogRead(run, stream + kElemHeaderSize + have, groupSize - have) != 0) {
      ReportErrorF("LogHdrRead", "Error reading Log Header from Event File %s", run->fileName);
      return rt.Exit(kStatusSourceError);
    }
    run->info->sourceProgress += kLogPrefixSize + uint64_t{length};
    if (run->swapBytes != 0) SwapStream(stream, length);
    ResetStream();
    status = ReadStream(record, stream, length);
    if (status == 0) SetPrefixFields(record, 0, version);
  }
  return rt.Exit(status);
}
