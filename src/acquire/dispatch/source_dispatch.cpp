// Source dispatch: the output record buffer, OpenMon/ReadMon/MonRecRead, the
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

// The reader of the run's source kind, or nullptr when the kind is out of range.
const SourceReader* ReaderOf(const MonInfo* info) {
  if (info->sourceKind < 0 || info->sourceKind >= kSourceKindCount) return nullptr;
  return &g_sourceTable.readers[info->sourceKind];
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
  if (info->recordCount == expectedAt) return 0;
  const unsigned count = static_cast<unsigned>(info->recordCount);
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
  return g_sourceTable.readers[kind].name;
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

int MonRecRead(MonInfo* info, void* record) {
  RoutineTrace rt("MonRecRead");
  const SourceReader* reader = ReaderOf(info);
  if (reader == nullptr || reader->read == nullptr) return rt.Exit(NoReader(info, "MonRecRead"));
  const int status = reader->read(info, record, info->recordBufferSize);
  if (status != 0) return rt.Exit(status);
  if (!RecordFits(info)) return rt.Exit(BadRecord(info, "MonRecRead"));
  CountRecord(info, record);
  return rt.Exit(0);
}

void* OpenMon(MonInfo* info) {
  RoutineTrace rt("OpenMon");
  info->failStatus = 0;
  info->deferredStatus = 0;
  info->sourceOpen = false;
  int status = EnsureRecordBuffer(info, info->outSize);
  if (status == 0) {
    const SourceReader* reader = ReaderOf(info);
    if (reader == nullptr || reader->open == nullptr || reader->read == nullptr) {
      status = NoReader(info, "OpenMon");
    } else {
      status = reader->open(info, info->recordBuffer.get(), info->recordBufferSize);
      if (status == 0 && !RecordFits(info)) status = BadRecord(info, "OpenMon");
    }
  }
  if (status == 0) {
    CountRecord(info, info->recordBuffer.get());
    if (info->sourceKind == SRC_EVENT_PIPE || info->sourceKind == SRC_EVENT_FILES) {
      // The event log header record is kept for the rest of the run.
      info->keptLogHeader =
          dxMemcpy(info->recordBufferSize, info->recordBuffer.get(), "OpenMon");
      if (!info->keptLogHeader) status = kStatusNoMemory;
    }
  }
  if (status == -1) return rt.ExitPtr(MonEnd(), -1);
  if (status == 0) {
    info->sourceOpen = true;
    return rt.ExitPtr(static_cast<void*>(info->recordBuffer.get()), 0);
  }
  info->failStatus = status;
  return rt.ExitPtr<void>(nullptr, status);
}

void* ReadMon(MonInfo* info) {
  RoutineTrace rt("ReadMon");
  if (!info->sourceOpen || !info->recordBuffer) {  // ended, failed or never opened
    ReportErrorF("ReadMon", "no %s source is open; nothing was read",
                 SourceKindName(info->sourceKind));
    info->failStatus = kStatusPlatform;
    return rt.ExitPtr<void>(nullptr, info->failStatus);
  }
  void* record = info->recordBuffer.get();
  int stalled = 0;
  for (;;) {
    const uint64_t before = info->sourceProgress;
    const int status = MonRecRead(info, record);
    if (status == -1) {
      info->sourceOpen = false;
      return rt.ExitPtr(MonEnd(), -1);
    }
    if (status == 0) break;
    // The reader failed and has said why; what is in the buffer is not a
    // record and is never handed on. Skip it if the source moved on.
    stalled = info->sourceProgress == before ? stalled + 1 : 0;
    if (stalled >= kMaxStalledFailures) {
      ReportErrorF("ReadMon",
                   "%s source failed with status %d %d times without moving on; run ended",
                   SourceKindName(info->sourceKind), status, stalled);
      info->failStatus = status;
      info->sourceOpen = false;
      return rt.ExitPtr<void>(nullptr, status);
    }
    TraceF(2, "ReadMon", "record not produced (status %d); reading on", status);
  }
  const int status = KeepHeader(info, ReadHeader(record).type);
  if (status != 0) {
    info->failStatus = status;
    info->sourceOpen = false;
    return rt.ExitPtr<void>(nullptr, status);
  }
  return rt.ExitPtr(record, 0);
}

SourceStep SourceDispatch::StepOf(void* record) const {
  if (record == MonEnd()) return SourceStep::End();
  if (record == nullptr) return SourceStep::Failed(info_->failStatus);
  return SourceStep::Record(HandedOutRecord(record));
}

SourceStep SourceDispatch::Open() { return StepOf(OpenMon(info_)); }

SourceStep SourceDispatch::Next() { return StepOf(ReadMon(info_)); }
