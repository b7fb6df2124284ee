// EvtRecRead: frames one raw record of the event source into the event
// buffer and converts it by the data version.
#include <cstring>

#include "acquire/event/evt_log_read.h"
#include "acquire/event/evt_source.h"
#include "acquire/event/evt_state.h"
#include "base/diag.h"
#include "base/status.h"
#include "stream/byte_swap.h"
#include "stream/stream_element.h"
#include "stream/raw_layout.h"
#include "stream/stream_swap.h"
#include "stream/stream_walker.h"
#include "stream/v5in.h"

namespace {

// Data versions from here on are self-describing streams.
constexpr uint32_t kFirstStreamVersion = 5;

// Reports a record the source ended inside: the partial record is dropped
// and the run is marked as damaged.
void ReportCut(MonInfo* info, uint32_t number) {
  NoteEvtDamage(info);
  ReportErrorF("EvtRecRead", "Unexpected EOF reading record %u detail from Event File %s", number,
               info->evtFileName);
}

// Converts the element header at `p` to this machine's byte order.
void SwapElementHeader(uint8_t* p) {
  SwapInPlace(p, 4);
  SwapInPlace(p + 4, 2);
  SwapInPlace(p + 6, 2);
}

// Converts a version 5 record (`kept` bytes in the buffer) and reports what
// the converter could not take: the converter's status.
int ConvertFixed(MonInfo* info, RecordSpan record, uint8_t* buf, uint32_t kept, uint32_t number) {
  uint32_t inputType;
  std::memcpy(&inputType, buf + 4, 4);
  const RawLayout* layout = FindRawLayout(inputType);
  if (info->swapBytes != 0 && layout != nullptr) {
    SwapRawFields(*layout, buf, kept, info->dataVersion);
  }
  const int16_t status = convertV5Rec(record, buf, kept, info->dataVersion);
  if (status == kV5Short) {
    NoteEvtDamage(info);
    ReportErrorF("EvtRecRead",
                 "record %u of Event File %s: %u bytes, shorter than its layout (%u); not converted",
                 number, info->evtFileName, kept,
                 layout != nullptr ? static_cast<unsigned>(RawLayoutLength(*layout, info->dataVersion))
                                   : 0u);
  } else if (status == kV5TextOutside) {
    ReportWarningF("EvtRecRead",
                   "record %u of Event File %s: statement text outside the record; left empty",
                   number, info->evtFileName);
    return 0;
  }
  return status;
}

}  // namespace

int EvtRecRead(MonInfo* info, RecordSpan record) {
  RoutineTrace rt("EvtRecRead");
  uint8_t* buf = g_evt.buffer.get();
  if (buf == nullptr) return rt.Exit(kStatusEnd);
  const uint32_t number = g_evt.recordsRead + 1;
  // From an event file the record is converted where it lies in the file
  // window; from the pipe it is read into the event buffer.
  const bool windowed = LogWindowed(info);
  if (windowed) {
    buf = LogPeek(info, kEvtRecHeaderSize, 0);
    if (buf != nullptr) LogConsume(kEvtRecHeaderSize);
  }
  if (windowed ? buf == nullptr : LogRead(info, buf, kEvtRecHeaderSize) != 0) {
    // The end of the data between records is the normal end; inside a header it is not.
    const bool cut = IsPipeSource(info) ? g_evt.partialBytes > 0
                                        : g_evt.fileSize >= 0 &&
                                              g_evt.offset < static_cast<uint64_t>(g_evt.fileSize);
    if (g_evt.endOfData && cut) ReportCut(info, number);
    return rt.Exit(kStatusEnd);
  }
  g_evt.recordsRead = number;
  const bool stream = g_evt.invalidLog || info->dataVersion >= kFirstStreamVersion;
  if (info->swapBytes != 0) {
    if (stream) {
      SwapElementHeader(buf);
    } else {
      SwapInPlace(buf, 4);
      SwapInPlace(buf + 4, 4);
    }
  }
  uint32_t word;
  std::memcpy(&word, buf, 4);
  // Data bytes after the header, as declared and as kept.
  uint64_t declared;
  if (stream) {
    declared = word;
  } else {
    if (word < kEvtRecHeaderSize) {
      NoteEvtDamage(info);
      ReportErrorF("EvtRecRead",
                   "record %u of Event File %s has length %u, shorter than its header; "
                   "the rest of the %s is skipped",
                   number, info->evtFileName, word, IsPipeSource(info) ? "pipe" : "file");
      return rt.Exit(kStatusEnd);
    }
    declared = word - kEvtRecHeaderSize;
  }
  const uint32_t room = kEvtBufferSize - kEvtRecHeaderSize;
  const uint32_t kept = declared > room ? room : static_cast<uint32_t>(declared);
  // A file that cannot hold the record is not read into the buffer.
  if (!IsPipeSource(info) && g_evt.fileSize >= 0 &&
      declared > static_cast<uint64_t>(g_evt.fileSize) - g_evt.offset) {
    ReportCut(info, number);
    return rt.Exit(kStatusEnd);
  }
  if (windowed) {
    uint8_t* data = LogPeek(info, kept, kEvtRecHeaderSize);
    if (data != nullptr) LogConsume(kept);
    // The header moves with the data when the window is compacted.
    buf = data != nullptr ? data - kEvtRecHeaderSize : nullptr;
  }
  if (windowed ? buf == nullptr : LogRead(info, buf + kEvtRecHeaderSize, kept) != 0) {
    if (g_evt.endOfData) {
      ReportCut(info, number);
    } else {
      NoteEvtDamage(info);
      ReportErrorF("EvtRecRead", "Error Reading record %u detail from Event File %s", number,
                   info->evtFileName);
    }
    return rt.Exit(kStatusEnd);
  }
  info->sourceProgress += kEvtRecHeaderSize + declared;
  if (declared > kept) {
    const uint32_t keptWord = stream ? kept : kept + kEvtRecHeaderSize;
    ReportWarningF("EvtRecRead", "record %u; truncated at %d of %u", number,
                   static_cast<int>(keptWord), word);
    if (LogSkip(info, declared - kept) != 0) {
      ReportCut(info, number);
      return rt.Exit(kStatusEnd);
    }
    std::memcpy(buf, &keptWord, 4);
  }
  const uint32_t total = kEvtRecHeaderSize + kept;
  if (!stream) return rt.Exit(ConvertFixed(info, record, buf, total, number));
  uint16_t topType;
  std::memcpy(&topType, buf + 4, sizeof topType);
  if (topType != kTypeGroup) {
    // Only a logical data group becomes a record; this one is lost, the
    // record after it is read in step.
    uint16_t element;
    std::memcpy(&element, buf + 6, sizeof element);
    NoteEvtDamage(info);
    ReportErrorF("EvtRecRead",
                 "record %u of Event File %s: element %hu of data type %hu is not a logical "
                 "data group; skipped",
                 number, info->evtFileName, element, topType);
    return rt.Exit(kStatusNotConverted);
  }
  if (info->swapBytes != 0) SwapStream(buf + kEvtRecHeaderSize, kept);
  ResetStream();
  return rt.Exit(static_cast<int>(ReadStream(record, buf, total)));
}
