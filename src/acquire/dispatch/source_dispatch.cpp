// Source dispatch: the output record buffer, SourceDispatch over the run's source, the
// kept header copies and the order checks of the event header records.
#include "acquire/dispatch/source_dispatch.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/diag.h"
#include "base/status.h"
#include "stream/record.h"
#include "stream/record_catalog.h"
#include "stream/record_desc.h"
#include "stream/record_init.h"

namespace {

// Consecutive reader failures without the source moving on that end a run.
constexpr int kMaxStalledFailures = 2;

// The header words of the record at the start of `buffer`.
dxm_header ReadHeader(const void* buffer) {
  dxm_header header;
  std::memcpy(&header, buffer, sizeof header);
  return header;
}

// The table entry of the run's source kind, or nullptr when the kind is out of range.
const SourceEntry* EntryOf(const MonInfo* info) {
  if (info->sourceKind < 0 || info->sourceKind >= kSourceKindCount) return nullptr;
  return &g_sourceTable.entries[info->sourceKind];
}

// Reports that the run's source kind has no reader and records the failure.
int NoReader(MonInfo* info, const char* routine) {
  ReportErrorF(routine, "Source kind %d (%s) has no reader in this build; nothing was read",
               static_cast<int>(info->sourceKind), SourceKindName(info->sourceKind));
  return kStatusPlatform;
}

// True when the reader's record lies whole inside the buffer: a length word
// at least the record header and at most the buffer's size.
bool RecordFits(const MonInfo* info) {
  const dxm_header header = ReadHeader(info->recordBuffer.get());
  return header.size >= sizeof(dxm_header) && header.size <= info->recordBufferSize;
}

// Reports a record whose length word does not fit its buffer.
int BadRecord(const MonInfo* info, const char* routine) {
  const dxm_header header = ReadHeader(info->recordBuffer.get());
  ReportUnexpectedF(routine, "record type %u has length %u outside its buffer of %u bytes; dropped",
                    header.type, header.size, info->recordBufferSize);
  return kStatusNotConverted;
}

// Keeps the first record of a header type and checks where it arrived:
// 0 kept or already kept; 12 when the copy could not be made.
int KeepHeader(MonInfo* info, uint32_t type) {
  // The header records of an event stream arrive after its log header, in
  // this order: database header, start of monitoring, connection header.
  const uint16_t header = RecordTypeProps(type) & (record_prop::EV_DB_HEADER |
                                                   record_prop::EV_START | record_prop::EV_CONN_HEADER);
  RecordCopy* kept = nullptr;
  int32_t expectedAt = 0;
  switch (header) {
    case record_prop::EV_DB_HEADER: kept = &info->keptDbHeader; expectedAt = 2; break;
    case record_prop::EV_START: kept = &info->keptStartMonitor; expectedAt = 3; break;
    case record_prop::EV_CONN_HEADER: kept = &info->keptConnHeader; expectedAt = 4; break;
    default: return 0;
  }
  if (*kept) return 0;  // a later record of a kept type is neither copied nor checked
  *kept = dxMemcpy(info->recordBufferSize, info->recordBuffer.get(), "ReadMon");
  if (!*kept) return kStatusNoMemory;
  // The counter runs on across the runs of a process: the order is checked
  // against the record's position within this run.
  const int32_t position = info->recordCount - info->runStartCount;
  if (position == expectedAt) return 0;
  const unsigned count = static_cast<unsigned>(position);
  switch (header) {
    case record_prop::EV_DB_HEADER:
      ReportWarningF("ReadMon", "record %u; expected Database Header type, not: %s", count,
                     RecordTypeDesc(type));
      break;
    case record_prop::EV_START:
      ReportWarningF("ReadMon", "record %u; expected Start Monitor type, not: %s", count,
                     RecordTypeDesc(type));
      break;
    default:
      ReportWarningF("ReadMon", "record %u; using Connection Header", count);
      break;
  }
  return 0;
}

}  // namespace

const char* SourceKindName(int32_t kind) {
  if (kind < 0 || kind >= kSourceKindCount) return "unknown";
  return g_sourceTable.entries[kind].name;
}

uint32_t MinRecordBufferSize() {
  constexpr size_t total = kLargestFixedPart + kRecordMaxBytes;
  return static_cast<uint32_t>((total + 7u) & ~size_t{7});  // whole 8-byte words
}

// Bytes of a new record buffer that are zeroed.
constexpr size_t kRecordBufferZeroed = 64 * 1024;

int EnsureRecordBuffer(MonInfo* info, uint32_t wanted) {
  // Whole 8-byte words, at least the smallest size a record needs.
  const uint32_t size = std::max((std::min(wanted, 0xFFFFFFF8u) + 7u) & ~7u, MinRecordBufferSize());
  if (info->recordBuffer && info->recordBufferSize >= size) return 0;
  TraceF(5, "OpenMon", "\"output buffer malloc(%u)\"", size);
  // Whole 64-bit words: aligned for any record. Every record is initialised
  // before it is filled, so only the head is zeroed (what a record of any
  // type starts with); the rest of a large buffer stays untouched, and not
  // resident, until a record really uses it.
  auto* words = new (std::nothrow) uint64_t[size / 8];
  if (words == nullptr) {
    ReportErrorF("OpenMon", "malloc(%u) failed", size);
    return kStatusNoMemory;
  }
  std::memset(words, 0, std::min<size_t>(size, kRecordBufferZeroed));
  std::unique_ptr<unsigned char[], RecordBufferRelease> block(
      reinterpret_cast<unsigned char*>(words));
  info->recordBuffer = std::move(block);
  info->recordBufferSize = size;
  return 0;
}

RecordCopy dxMemcpy(uint32_t capacity, const void* record, const char* routine) {
  RecordCopy copy;
  if (record == nullptr || capacity < sizeof(dxm_header)) {
    ReportErrorF(routine, "no record to copy in %s", routine);
    return copy;
  }
  const uint32_t size = ReadHeader(record).size;
  if (size < sizeof(dxm_header) || size > capacity) {
    ReportErrorF(routine, "record length %u outside 12..%u; not copied in %s", size, capacity,
                 routine);
    return copy;
  }
  copy.bytes.reset(new (std::nothrow) unsigned char[size]);
  if (!copy.bytes) {
    ReportErrorF(routine, "malloc(%d) failed in %s", static_cast<int>(size), routine);
    return copy;
  }
  std::memcpy(copy.bytes.get(), record, size);
  copy.size = size;
  return copy;
}

SourceDispatch::~SourceDispatch() = default;

RecordSpan SourceDispatch::Room() const {
  return RecordSpan(info_->recordBuffer.get(), info_->recordBufferSize);
}

RecordView SourceDispatch::HandedOut() const { return HandedOutRecord(info_->recordBuffer.get()); }

int SourceDispatch::Settle(const SourceStep& step, const char* routine) {
  switch (step.status) {
    case SourceStatus::kEnd:
      return kStatusEnd;
    case SourceStatus::kFailed:
      // A failure always carries a failure status, never "record" or "end".
      return step.failStatus != ReadStatus::kOk && step.failStatus != ReadStatus::kEnd
                 ? ReadCode(step.failStatus)
                 : kStatusPlatform;
    case SourceStatus::kRecord:
      break;
  }
  // The source wrote its record at the start of the room: its length word
  // must lie within the room before anything reads the record. A record
  // anywhere else would leave the room's old contents to be handed on.
  if (step.record.data != info_->recordBuffer.get()) {
    ReportUnexpectedF(routine, "%s source handed back a record outside its room; dropped",
                      SourceKindName(info_->sourceKind));
    return kStatusNotConverted;
  }
  if (!RecordFits(info_)) return BadRecord(info_, routine);
  CountRecord(info_, info_->recordBuffer.get(), sources_.options);
  return 0;
}

int SourceDispatch::ReadOne() {
  RoutineTrace rt("MonRecRead");
  return rt.Exit(Settle(source_->Next(Room()), "MonRecRead"));
}

SourceStep SourceDispatch::Open() {
  RoutineTrace rt("OpenMon");
  info_->deferred = DeferredFailure();
  info_->runStartCount = info_->recordCount;
  open_ = false;
  source_.reset();
  int status = EnsureRecordBuffer(info_, info_->outSize);
  if (status == 0) {
    const SourceEntry* entry = EntryOf(info_);
    if (entry == nullptr || entry->make == nullptr) {
      status = NoReader(info_, "OpenMon");
    } else {
      source_ = entry->make(sources_);
      status = source_ == nullptr ? kStatusNoMemory : Settle(source_->Open(Room()), "OpenMon");
    }
  }
  if (status == 0 &&
      (info_->sourceKind == SRC_EVENT_PIPE || info_->sourceKind == SRC_EVENT_FILES)) {
    // The event log header record is kept for the rest of the run.
    info_->keptLogHeader = dxMemcpy(info_->recordBufferSize, info_->recordBuffer.get(), "OpenMon");
    if (!info_->keptLogHeader) status = kStatusNoMemory;
  }
  if (status == kStatusEnd) {
    rt.Exit(kStatusEnd);
    return SourceStep::End();
  }
  if (status != 0) return SourceStep::Failed(ReadStatusOf(rt.Exit(status)));
  open_ = true;
  rt.Exit(0);
  return SourceStep::Record(HandedOut());
}

SourceStep SourceDispatch::Next() {
  RoutineTrace rt("ReadMon");
  if (!open_ || source_ == nullptr || !info_->recordBuffer) {  // ended, failed or never opened
    ReportErrorF("ReadMon", "no %s source is open; nothing was read",
                 SourceKindName(info_->sourceKind));
    return SourceStep::Failed(ReadStatusOf(rt.Exit(kStatusPlatform)));
  }
  int stalled = 0;
  for (;;) {
    const uint64_t before = info_->sourceProgress;
    const int status = ReadOne();
    if (status == kStatusEnd) {
      open_ = false;
      rt.Exit(kStatusEnd);
      return SourceStep::End();
    }
    if (status == 0) break;
    // The source failed and has said why; what is in the buffer is not a
    // record and is never handed on. Skip it if the source moved on.
    stalled = info_->sourceProgress == before ? stalled + 1 : 0;
    if (stalled >= kMaxStalledFailures) {
      ReportErrorF("ReadMon",
                   "%s source failed with status %d %d times without moving on; run ended",
                   SourceKindName(info_->sourceKind), status, stalled);
      open_ = false;
      return SourceStep::Failed(ReadStatusOf(rt.Exit(status)));
    }
    TraceF(2, "ReadMon", "record not produced (status %d); reading on", status);
  }
  const int status = KeepHeader(info_, ReadHeader(info_->recordBuffer.get()).type);
  if (status != 0) {
    open_ = false;
    return SourceStep::Failed(ReadStatusOf(rt.Exit(status)));
  }
  rt.Exit(0);
  return SourceStep::Record(HandedOut());
}
