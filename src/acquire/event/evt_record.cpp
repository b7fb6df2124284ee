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
#include "stream/v6in.h"

namespace {

// Data versions from here on are self-describing streams.
constexpr uint32_t kFirstStreamVersion = 5;

// Reports a record the source ended inside: the partial record is dropped
// and the run is marked as damaged.
void ReportCut(EvtReader* run, uint32_t number) {
  ReportErrorF("EvtRecRead", "Unexpected EOF reading record %u detail from Event File %s", number,
               run->fileName);
  NoteEvtDamage(run);
}

// Converts the element header at `p` to this machine's byte order.
void SwapElementHeader(uint8_t* p) {
  SwapInPlace(p, 4);
  SwapInPlace(p + 4, 2);
  SwapInPlace(p + 6, 2);
}

// Converts a version 5 record (`kept` bytes in the buffer) and reports what
// the converter could not take: the converter's status.
int ConvertFixed(EvtReader* run, RecordSpan record, uint8_t* buf, uint32_t kept, uint32_t number) {
  uint32_t inputType;
  std::memcpy(&inputType, buf + 4, 4);
  const RawLayout* layout = FindRawLayout(inputType);
  if (run->swapBytes != 0 && layout != nullptr) {
    SwapRawFields(*layout, buf, kept, run->info->dataVersion);
  }
  const int16_t status = convertV5Rec(record, buf, kept, run->info->dataVersion);
  if (status == kV5Short) {
    ReportErrorF("EvtRecRead",
                 "record %u of Event File %s: %u bytes, shorter than its layout (%u); not converted",
                 number, run->fileName, kept,
                 layout != nullptr ? static_cast<unsigned>(RawLayoutLength(*layout, run->info->dataVersion))
                                   : 0u);
    NoteEvtDamage(run);
  } else if (status == kV5TextOutside) {
    ReportWarningF("EvtRecRead",
                   "record %u of Event File %s: statement text outside the record; left empty",
                   number, run->fileName);
    return 0;
  }
  return status;
}

}  // namespace

int EvtRecRead(EvtReader* run, RecordSpan record) {
  RoutineTrace rt("EvtRecRead");
  uint8_t* buf = run->kept.buffer.get();
  if (buf == nullptr) return rt.Exit(kStatusEnd);
  const uint32_t number = run->recordsRead + 1;
  run->recordLossNoted = false;
  // From an event file the record is converted where it lies in the file
  // window; from the pipe it is read into the event buffer.
  const bool windowed = LogWindowed(run);
  if (windowed) {
    buf = LogPeek(run, kEvtRecHeaderSize, 0);
    // A header cut short at the end of the file DB2 is still writing is read
    // again once the rest of it is there.
    if (buf == nullptr && run->endOfData && run->winEnd > run->winPos &&
        AwaitFileBytes(run, run->offset + kEvtRecHeaderSize)) {
      buf = LogPeek(run, kEvtRecHeaderSize, 0);
    }
    if (buf != nullptr) LogConsume(run, kEvtRecHeaderSize);
  }
  if (windowed ? buf == nullptr : LogRead(run, buf, kEvtRecHeaderSize) != 0) {
    // The end of the data between records is the normal end; inside a header it is not.
    const bool cut = IsPipeSource(run) ? run->partialBytes > 0
                                        : run->winEnd > run->winPos ||
                                              (run->fileSize >= 0 &&
                                               run->offset < static_cast<uint64_t>(run->fileSize));
    if (run->endOfData && cut) ReportCut(run, number);
    return rt.Exit(kStatusEnd);
  }
  // A record never starts with eight zero bytes (no length, no type): a run
  // of zeros (a file preallocated or zero-filled past what was written) is
  // where the file's usable data ends, reported once, not a record to skip.
  static constexpr uint8_t kZeroHeader[kEvtRecHeaderSize] = {};
  if (std::memcmp(buf, kZeroHeader, kEvtRecHeaderSize) == 0) {
    ReportErrorF("EvtRecRead",
                 "record %u of Event File %s: zero bytes where it should start (offset %llu); "
                 "no usable data follows in this %s",
                 number, run->fileName, static_cast<unsigned long long>(run->offset - kEvtRecHeaderSize),
                 IsPipeSource(run) ? "pipe" : "file");
    NoteEvtDamage(run);
    return rt.Exit(kStatusEnd);
  }
  run->recordsRead = number;
  const bool stream = run->invalidLog || run->info->dataVersion >= kFirstStreamVersion;
  if (run->swapBytes != 0) {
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
      ReportErrorF("EvtRecRead",
                   "record %u of Event File %s has length %u, shorter than its header; "
                   "the rest of the %s is skipped",
                   number, run->fileName, word, IsPipeSource(run) ? "pipe" : "file");
      NoteEvtDamage(run);
      return rt.Exit(kStatusEnd);
    }
    declared = word - kEvtRecHeaderSize;
  }
  const uint32_t room = kEvtBufferSize - kEvtRecHeaderSize;
  const uint32_t kept = declared > room ? room : static_cast<uint32_t>(declared);
  // A file that cannot hold the record is not read into the buffer (the
  // file DB2 is still writing may hold it a moment later).
  if (!IsPipeSource(run) && run->fileSize >= 0 &&
      declared > static_cast<uint64_t>(run->fileSize) - run->offset &&
      !AwaitFileBytes(run, run->offset + declared)) {
    ReportCut(run, number);
    return rt.Exit(kStatusEnd);
  }
  if (windowed) {
    uint8_t* data = LogPeek(run, kept, kEvtRecHeaderSize);
    if (data == nullptr && run->endOfData && AwaitFileBytes(run, run->offset + kept)) {
      data = LogPeek(run, kept, kEvtRecHeaderSize);
    }
    if (data != nullptr) LogConsume(run, kept);
    // The header moves with the data when the window is compacted.
    buf = data != nullptr ? data - kEvtRecHeaderSize : nullptr;
  }
  if (windowed ? buf == nullptr : LogRead(run, buf + kEvtRecHeaderSize, kept) != 0) {
    if (run->endOfData) {
      ReportCut(run, number);
    } else {
      ReportErrorF("EvtRecRead", "Error Reading record %u detail from Event File %s", number,
                   run->fileName);
      NoteEvtDamage(run);
    }
    return rt.Exit(kStatusEnd);
  }
  run->info->sourceProgress += kEvtRecHeaderSize + declared;
  if (declared > kept) {
    const uint32_t keptWord = stream ? kept : kept + kEvtRecHeaderSize;
    ReportWarningF("EvtRecRead", "record %u; truncated at %d of %u", number,
                   static_cast<int>(keptWord), word);
    if (LogSkip(run, declared - kept) != 0) {
      ReportCut(run, number);
      return rt.Exit(kStatusEnd);
    }
    std::memcpy(buf, &keptWord, 4);
  }
  const uint32_t total = kEvtRecHeaderSize + kept;
  if (!stream) return rt.Exit(ConvertFixed(run, record, buf, total, number));
  uint16_t topType;
  std::memcpy(&topType, buf + 4, sizeof topType);
  if (topType != kTypeGroup) {
    // Only a logical data group becomes a record; this one is lost, the
    // record after it is read in step.
    uint16_t element;
    std::memcpy(&element, buf + 6, sizeof element);
    ReportErrorF("EvtRecRead",
                 "record %u of Event File %s: element %hu of data type %hu is not a logical "
                 "data group; skipped",
                 number, run->fileName, element, topType);
    NoteEvtDamage(run);
    return rt.Exit(kStatusNotConverted);
  }
  uint16_t groupId;
  std::memcpy(&groupId, buf + 6, sizeof groupId);
  if (!V6HasConverter(groupId)) {
    ReportErrorF("EvtRecRead", "record %u of Event File %s: group %hu is no known record type; skipped",
                 number, run->fileName, groupId);
    NoteEvtDamage(run);
    return rt.Exit(kStatusNotConverted);
  }
  if (run->swapBytes != 0) SwapStream(buf + kEvtRecHeaderSize, kept);
  ResetStream();
  const int16_t converted = ReadStream(record, buf, total);
  // A record the walker found damaged (a group cut short, a child past its
  // group) or could not convert (an unknown group) has been reported; it is
  // never handed out, and the run ends with the source failure. A record cut
  // to the event buffer here (warned about above) keeps what it holds.
  const bool damaged = run->stream.faults != 0 && declared == kept;
  if (converted != 0 || damaged) {
    NoteEvtDamage(run);
    return rt.Exit(kStatusNotConverted);
  }
  return rt.Exit(0);
}
